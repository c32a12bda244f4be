"""The keys, controller buttons and touch gestures the game reads, row by row as the README's
Controls table lists them. The controls page of the pause panel and the one of the settings both
show these rows; the level-1 key hint is the short form."""

HEADINGS = ("Action", "Keyboard", "Controller", "Touch")

ROWS = [
    ("Accelerate / brake, reverse", "Up / Down or W / S", "Right / left trigger", "Pedals on screen"),
    ("Steer", "Left / Right or A / D", "Left stick", "Arrows or wheel"),
    ("Hand brake", "Space", "X", "-"),
    ("Horn", "H (hold)", "Y", "Horn button"),
    ("Headlights", "L", "Left shoulder", "Lights button"),
    ("Camera", "C", "Right shoulder", "Camera button"),
    ("Look around", "Drag with the mouse", "-", "Drag free screen"),
    ("Pause / resume", "Esc", "Start", "Pause button"),
    ("Move between buttons", "Arrows or WASD", "D-pad or left stick", "-"),
    ("Press the chosen button", "Enter", "A", "Tap"),
    ("Fullscreen / screenshot", "F11 / F12", "-", "-"),
]

# Column centres and widths in canvas units, for a page 1600 wide.
COLUMNS = [(-560, 440), (-140, 380), (235, 350), (570, 300)]
ROW_HEIGHT = 54
FONT = 28
PAGE = (1600, 960)

HINT = ("Drive: arrows or WASD    Hand brake: Space\n"
        "Horn: H    Lights: L    Camera: C\n"
        "Look around: drag    Pause: Esc")


def cells(make_text, top):
    """The table as (name, x, y, w, h, text, size, bold, heading) cells, laid out by `make_text`
    of the generator that places them, from `top` (the headings' centre) down."""
    out = []
    for c, (x, w) in enumerate(COLUMNS):
        out.append(make_text("Head%d" % c, x, top, w, ROW_HEIGHT, HEADINGS[c], FONT + 2, True, True))
    for r, row in enumerate(ROWS):
        y = top - (r + 1) * ROW_HEIGHT
        for c, (x, w) in enumerate(COLUMNS):
            out.append(make_text("R%02dC%d" % (r + 1, c), x, y, w, ROW_HEIGHT, row[c], FONT, c == 0, False))
    return out
