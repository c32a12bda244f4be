#!/usr/bin/env python3
"""Builds the start-up scene (assets/scenes/Loading.json) and the main menu
(assets/scenes/MainMenu.json).

Both screens are laid out for the 1920x1080 reference canvas; every text is at least 30 units high
so that it still reads at 1280x720. The menu's pages rest side by side (home in view, the others
parked at local X -4000), pop-ups wait at scale 0 and banners at local Y 2000, which is where the
menu's transitions expect them. Texts carry their own line breaks: the UI does not wrap.

Run it again after changing the layout: python3 scripts/make_menu_scenes.py
"""
import json
import os
import sys
import textwrap

import addresses

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing left behind in scripts/
sys.path.insert(0, HERE)
import controls_table  # noqa: E402
OUT = os.path.join(HERE, "..", "assets", "scenes")

# Palette: a clear evening sky with warm signal colours for anything the player can press.
NAVY = "#10213A"
DEEP = "#17345A"
SKY = "#2F6DB5"
PANEL = "#0C1828E6"
PANEL_SOLID = "#132A47"
SHADE = "#050B14B3"
ORANGE = "#FFA62B"
ORANGE_DARK = "#D9821A"
BLUE = "#3A7BD5"
GREEN = "#3FB36B"
RED = "#D64545"
WHITE = "#FFFFFF"
PALE = "#DCE6F2"
INK = "#13202F"
GOLD = "#F5C542"
GREY = "#5C6B7D"
SHADOW = "#0A1424B3"

PAGE_HIDDEN_X = -4000
BANNER_HIDDEN_Y = 2000


# ---- object helpers ------------------------------------------------------------------------------

def node(name, components=None, children=None, position=None, scale=None, rotation=None, active=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = [float(v) for v in position]
    if rotation is not None:
        o["rotation"] = [float(v) for v in rotation]
    if scale is not None:
        o["scale"] = [float(v) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def rect(w, h, amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "pivot": list(pivot), "sizeDelta": [float(w), float(h)]}


def ui(name, x, y, w, h, components=(), children=(), anchor=(0.5, 0.5), pivot=None, active=None, scale=None):
    return node(name, [rect(w, h, anchor, anchor, pivot or anchor)] + list(components), list(children),
                position=[x, y, 0], scale=scale, active=active)


def stretch(name, components=(), children=(), left=0, bottom=0, right=0, top=0, x=0, y=0, active=None, scale=None):
    r = rect(-(left + right), -(bottom + top), (0, 0), (1, 1))
    return node(name, [r] + list(components), list(children),
                position=[x + (left - right) / 2, y + (bottom - top) / 2, 0], scale=scale, active=active)


def image(color, sprite="", raycast=True, fill=None):
    c = {"type": "Image", "color": color, "sprite": sprite, "raycastTarget": raycast}
    if fill is not None:
        c["fillMethod"] = "horizontal"
        c["fillAmount"] = fill
    return c


def text(s, size, color=WHITE, bold=False, align="middleCenter"):
    return {"type": "Text", "text": s, "fontSize": float(size), "color": color, "bold": bold, "alignment": align}


def wrap(s, size, width):
    """Breaks a paragraph into lines that fit `width` canvas units at `size` (DejaVu Sans runs
    about 0.55 of its size per character)."""
    per_line = max(10, int(width / (0.55 * size)))
    return "\n".join(textwrap.fill(p, per_line) for p in s.split("\n"))


def bind(target, component, handler, arg=None):
    b = {"target": target, "component": component, "handler": handler}
    if arg is not None:
        b["arg"] = arg
    return b


def label(s, size, color=WHITE, bold=True, name="Label", align="middleCenter", **kw):
    return stretch(name, [text(s, size, color, bold, align)], **kw)


def button(name, caption, x, y, w, h, clicks, color=ORANGE, ink=INK, size=44, anchor=(0.5, 0.5), pivot=None,
           interactable=True, children_before=(), children_after=(), sprite="rounded", active=None,
           focus_default=False):
    comps = [image(color, sprite), {"type": "Button", "interactable": interactable, "onClick": clicks}]
    if name in ("Back", "Close"):
        # Esc (or the controller's B) works whichever back or close button a person could press now.
        comps.append({"type": "KeyShortcut", "key": "Escape", "controllerButton": "B"})
    if focus_default:
        # The keyboard focus lands here when the page comes up.
        comps.append({"type": "FocusDefault"})
    kids = list(children_before)
    if caption:
        # Inset by the rounded corner, so a caption that fits stays clear of the button's edge.
        kids.append(label(caption, size, ink, left=24, right=24))
    kids += list(children_after)
    return ui(name, x, y, w, h, comps, kids, anchor=anchor, pivot=pivot, active=active)


def faced_button(path, caption, x, y, w, h, clicks, color=BLUE, ink=WHITE, size=44, marker=(0, 0), marker_on=False,
                 interactable=True, children=(), caption_y=0, disabled=None):
    """A button whose marker ("Glow") shows as a frame around it: the marker is drawn first, the
    face over it, so the face keeps its colour and the marker only shows at the edges."""
    name = path.rsplit("/", 1)[-1]
    b = {"type": "Button", "interactable": interactable, "onClick": clicks, "targetGraphic": path + "/Face"}
    if disabled:
        b["disabledColor"] = disabled
    kids = [glow(w + marker[0], h + marker[1], active=marker_on, sprite="rounded"),
            stretch("Face", [image(color, "rounded", raycast=False)]),
            ui("Label", 0, caption_y, w, 70, [text(caption, size, ink, True)])] + list(children)
    return ui(name, x, y, w, h, [image("#00000000", "rounded"), b], kids)


def glow(w, h, active=False, name="Glow", color=ORANGE, sprite="glow"):
    return ui(name, 0, 0, w, h, [image(color, sprite, raycast=False)], active=active)


def coin_icon(x, y, d=56, name="CoinIcon", anchor=(0.5, 0.5)):
    return ui(name, x, y, d, d, [image(GOLD, "circle", raycast=False)],
              [ui("Mark", 0, 0, d * 0.55, d * 0.55, [image(ORANGE_DARK, "circle", raycast=False)])], anchor=anchor)


def shade():
    # Catches every press outside the window so that nothing below a pop-up can be used.
    return stretch("Shade", [image(SHADE)])


def window(w, h, title, children, title_size=64):
    return ui("Window", 0, 0, w, h, [image(PANEL_SOLID, "rounded")],
              [ui("Title", 0, h / 2 - 70, w - 80, 90, [text(title, title_size, WHITE, True)])] + children)


def scene(objects):
    return {"objects": objects}


def write(name, doc):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


# ---- the start-up scene --------------------------------------------------------------------------

PRIVACY_URL = addresses.PRIVACY
PACKAGE = "com.skybus.skybus"
STORE_PAGE = addresses.STORE_DETAILS + PACKAGE
DEVELOPER_PAGE = addresses.DEVELOPER_PAGE

CALENDAR_DAYS = [
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "circle"},
    {"unit": "Coins", "reward": 500, "sprite": "star"},
]

TILE_W, TILE_H, TILE_GAP = 176, 300, 18


def calendar():
    """The persistent calendar: its rules, its claim listener and its pop-up on one object. The
    pop-up waits at scale 0; the main menu's daily-reward pop-up lays it over itself."""
    base = "DailyRewards/Popup"
    tile = ui("TileTemplate", 0, 0, TILE_W, TILE_H,
              [image(WHITE, "rounded"),
               {"type": "DailyRewardUI", "showRewardName": True,
                "textDay": base + "/TileTemplate/Day", "textReward": base + "/TileTemplate/Amount",
                "imageRewardBackground": base + "/TileTemplate", "imageReward": base + "/TileTemplate/Picture",
                "colorClaim": "#7BC67E", "Glow": base + "/TileTemplate/Glow"}],
              [glow(TILE_W + 36, TILE_H + 36),
               ui("Day", 0, 105, TILE_W - 20, 60, [text("Day 1", 40, INK, True)]),
               ui("Badge", 0, 5, 120, 120, [image(INK, "circle", raycast=False)]),
               ui("Picture", 0, 5, 96, 96, [image(GOLD, "circle", raycast=False)]),
               ui("Amount", 0, -105, TILE_W - 8, 60, [text("500 Coins", 28, INK, True)])],
              active=False)
    content_w = len(CALENDAR_DAYS) * TILE_W + (len(CALENDAR_DAYS) - 1) * TILE_GAP
    tiles = stretch("Tiles", [{"type": "ScrollView", "content": base + "/Tiles/Content", "horizontal": True,
                              "vertical": False}],
                    [ui("Content", 0, 0, content_w, TILE_H + 40,
                        [{"type": "GridLayout", "cellSize": [TILE_W, TILE_H], "spacing": [TILE_GAP, 0],
                          "padding": {"top": 20, "bottom": 20}, "constraint": "fixedRowCount",
                          "constraintCount": 1, "childAlignment": "middleLeft", "fitContent": True}],
                        anchor=(0, 1), pivot=(0, 1))],
                    left=(1400 - content_w) / 2, right=(1400 - content_w) / 2, top=90, bottom=150)
    prize = ui("PrizePanel", 0, 0, 820, 420, [image(PANEL_SOLID, "rounded")],
               [stretch("Frame", [image("#FFFFFF22", "rounded", raycast=False)], left=8, right=8, top=8, bottom=8),
                ui("Title", 0, 130, 760, 90, [text("Congratulations!", 60, ORANGE, True)]),
                ui("Message", 0, 20, 760, 80, [text("You got 500 Coins!", 46, WHITE, True)]),
                button("Close", "OK", 0, -130, 300, 100, [])],
               active=False)
    popup = ui("Popup", 0, 0, 1400, 620, [],
               [ui("TimeDue", 0, -45, 1360, 70, [text("You can claim your reward!", 42, WHITE, True)],
                   anchor=(0.5, 1), pivot=(0.5, 0.5)),
                tiles,
                button("Claim", "Claim Reward", 0, 75, 420, 110, [], color=GREEN, ink=WHITE, size=46, focus_default=True,
                       anchor=(0.5, 0), pivot=(0.5, 0.5)),
                tile,
                prize],
               scale=[0, 0, 0])
    return node("DailyRewards",
                [{"type": "Canvas", "sortingOrder": 10},
                 {"type": "DailyRewards", "rewards": CALENDAR_DAYS, "keepOpen": True},
                 {"type": "DailyRewardsInterface", "canvas": "DailyRewards",
                  "dailyRewardPrefab": base + "/TileTemplate", "panelReward": base + "/PrizePanel",
                  "textReward": base + "/PrizePanel/Message", "buttonCloseReward": base + "/PrizePanel/Close",
                  "imageReward": base + "/TileTemplate/Picture", "buttonClaim": base + "/Claim",
                  "textTimeDue": base + "/TimeDue", "dailyRewardsGroup": base + "/Tiles/Content",
                  "scrollRect": base + "/Tiles"},
                 {"type": "IntegrationDailyRewards"}],
                [popup])


def title_block(y=260):
    return [ui("Title", 0, y, 1400, 170, [text("SKY BUS", 150, WHITE, True)]),
            ui("Subtitle", 0, y - 120, 1000, 80, [text("Stunt Driver", 60, ORANGE, True)])]


def backdrop(name="Background"):
    return stretch(name, [image(NAVY)],
                   [stretch("Horizon", [image(DEEP, raycast=False)], top=620),
                    ui("Cloud1", -620, 330, 420, 90, [image("#FFFFFF14", "rounded", raycast=False)]),
                    ui("Cloud2", 560, 400, 520, 110, [image("#FFFFFF10", "rounded", raycast=False)]),
                    ui("Cloud3", 700, -40, 300, 70, [image("#FFFFFF0C", "rounded", raycast=False)]),
                    ui("Road", 0, -400, 2400, 40, [image("#2A3B52", raycast=False)])])


CONSENT_TEXT = ("Sky Bus is free to play because it shows ads. With your consent, our ad partner may use "
                "your device's advertising identifier to show ads that suit your interests. Without it, "
                "you will still see ads, but they will not be personalised.\n"
                "You can change your choice at any time under Privacy in the main menu.")


def loading_scene():
    start = "StartUp"
    consent = stretch("GdprPanel", [],
                      [shade(),
                       ui("Window", 0, -20, 1500, 820, [image(PANEL_SOLID, "rounded")],
                          [ui("Instructions", 0, 0, 1500, 820, [],
                              [ui("Title", 0, 320, 1400, 90, [text("Your privacy matters", 64, WHITE, True)]),
                               ui("Explanation", 0, 90, 1360, 330,
                                  [text(wrap(CONSENT_TEXT, 36, 1300), 36, PALE, False)]),
                               button("ShowRelevant", "Yes, personalised ads", -340, -150, 620, 120,
                                      [bind(start, "LoadingGame", "RelevantOrIrrelevantAds", "ShowRelevant")],
                                      color=GREEN, ink=WHITE, size=34),
                               button("ShowIrrelevant", "No, non-personalised ads", 340, -150, 620, 120,
                                      [bind(start, "LoadingGame", "RelevantOrIrrelevantAds", "ShowIrrelevant")],
                                      color=BLUE, ink=WHITE, size=34),
                               button("PrivacyPolicy", "Read our privacy policy", 0, -310, 560, 90,
                                      [bind(start, "LoadingGame", "OpenPrivacyPolicy")],
                                      color=GREY, ink=WHITE, size=36)]),
                           ui("ThankYou", 0, 0, 1400, 400, [],
                              [ui("Title", 0, 60, 1300, 110, [text("Thank you!", 80, ORANGE, True)]),
                               ui("Message", 0, -60, 1300, 80,
                                  [text("Your choice has been saved. Starting the engines...", 40, WHITE)])],
                              active=False)])],
                      active=False)
    cover = stretch("AdPanel", [image(INK)],
                    [ui("Bus", 0, 90, 240, 120, [image(ORANGE, "rounded", raycast=False)],
                        [ui("Windows", 0, 20, 200, 40, [image(PALE, "rounded", raycast=False)]),
                         ui("WheelL", -70, -60, 50, 50, [image(INK, "circle", raycast=False)]),
                         ui("WheelR", 70, -60, 50, 50, [image(INK, "circle", raycast=False)])]),
                     ui("Message", 0, -70, 1200, 100, [text("Loading...", 72, WHITE, True)]),
                     ui("Tip", 0, -170, 1600, 70,
                        [text("Tip: drive through the checkpoints; RESPAWN takes you back to the last one.", 36, PALE)])],
                    active=False)
    screen = node(start,
                  [{"type": "Canvas", "sortingOrder": 0},
                   {"type": "LoadingGame", "GdprPanel": start + "/GdprPanel",
                    "gdprinstructionsholder": start + "/GdprPanel/Window/Instructions",
                    "thankyou": start + "/GdprPanel/Window/ThankYou", "AdPanel": start + "/AdPanel",
                    "PrivacyLink": PRIVACY_URL}],
                  [backdrop()] + [dict(o) for o in title_block(200)] +
                  [ui("Status", 0, -300, 1200, 70, [text("Getting your bus ready...", 40, PALE)]),
                   consent, cover])
    services = [
        node("GameManager", [{"type": "GameManager", "IsOffroadLevel": False}]),
        node("SoundManager",
             [{"type": "SoundManager", "BackgroundLoop": "SoundManager/Music", "Failure": "failure",
               "Success": "success", "ButtonClick": "click", "GameSound": "GameSound"},
              {"type": "AudioSource", "output": "GameSound"}],
             [node("Music", [{"type": "AudioSource", "clip": "music", "loop": True, "playOnAwake": True,
                              "volume": 1.0, "output": "GameSound"}])]),
        node("AdsManager",
             [{"type": "AdsManager", "PromoAppId": "ca-app-pub-skybus~1000000001",
               "BannerAdId": "ca-app-pub-skybus/2000000001", "BannerAdId2": "ca-app-pub-skybus/2000000002",
               "InterstitialAdId": "ca-app-pub-skybus/3000000001", "RewardedVideoId": "ca-app-pub-skybus/4000000001",
               "Banner_Size": "Simple", "Banner_Position": "Top", "Banner_Size2": "Simple", "Banner_Position2": "Top"}]),
        node("FeedbackMoreGamesGenericShareManager",
             [{"type": "FeedbackMoreGamesGenericShareManager", "FeedbackAndroidPackageName": PACKAGE,
               "DeveloperPageLinkAndroid": DEVELOPER_PAGE,
               "GameTitleAndroid": "Sky Bus: Stunt Driver",
               "GameSubjectAndroid": "Can you drive a bus across the sky?",
               "GameMessageToShareAndroid": "I'm driving a bus over twenty impossible sky tracks in Sky Bus: "
                                            "Stunt Driver. Try to beat me: " + STORE_PAGE}]),
        calendar(),
    ]
    return scene(services + [screen])


# ---- the main menu -------------------------------------------------------------------------------

MENU = "MainMenu"
CANVAS = "MenuCanvas"


def mm(handler, arg=None):
    return [bind(MENU, "MainMenu", handler, arg)]


def coins_box(name="Coins", text_name="Amount"):
    return ui(name, -40, -40, 380, 96, [image(PANEL, "rounded")],
              [coin_icon(-130, 0, 62),
               ui(text_name, 40, 0, 260, 80, [text("0", 52, WHITE, True, "middleLeft")])],
              anchor=(1, 1))


def top_bar(title, back_arg, with_coins=True):
    kids = [ui("Title", 0, 0, 1000, 100, [text(title, 64, WHITE, True)]),
            button("Back", "Back", 40, 0, 220, 90, mm("OnBackButtonClicked", back_arg), color=PALE, size=42,
                   anchor=(0, 0.5), pivot=(0, 0.5))]
    return stretch("TopBar", [image(PANEL)], kids, bottom=1080 - 130)


def icon(sprite, ink, d, x=0, y=0, name="Icon"):
    return ui(name, x, y, d, d, [image(ink, sprite, raycast=False)])


def tile(name, caption, sprite, x, y, clicks, color, ink, children_after=()):
    """A second-row button of the home page: its icon over its caption."""
    return button(name, "", x, y, 260, 150, clicks, color=color, ink=ink,
                  children_before=[icon(sprite, ink, 64, y=26),
                                   ui("Label", 0, -40, 256, 50, [text(caption, 30, ink, True)])],
                  children_after=children_after)


def small(name, sprite, x, y, clicks, color=PANEL_SOLID, ink=WHITE):
    """A small icon-only button of the home page's last row."""
    return button(name, "", x, y, 92, 92, clicks, color=color, ink=ink, anchor=(0.5, 0.5),
                  children_before=[icon(sprite, ink, 54)])


def home_page():
    """The home page lies over the live 3D view (the chosen bus parked on a piece of sky track)
    with no backdrop of its own: the title carries a drop shadow for contrast instead of a shaded
    area, which a software rasteriser would pay for on every frame. PLAY first, the second row of
    tiles under it, the small service buttons in the bottom corners."""
    row_y, corner_y = -360, -478
    return stretch("Home", [],
                   [ui("TitleShadow", 86, -56, 760, 140, [text("SKY BUS", 120, SHADOW, True, "middleLeft")],
                       anchor=(0, 1), pivot=(0, 1)),
                    ui("Title", 80, -50, 760, 140, [text("SKY BUS", 120, WHITE, True, "middleLeft")],
                       anchor=(0, 1), pivot=(0, 1)),
                    ui("SubtitleShadow", 90, -184, 600, 70, [text("Stunt Driver", 52, SHADOW, True, "middleLeft")],
                       anchor=(0, 1), pivot=(0, 1)),
                    ui("Subtitle", 86, -180, 600, 70, [text("Stunt Driver", 52, ORANGE, True, "middleLeft")],
                       anchor=(0, 1), pivot=(0, 1)),
                    coins_box(),
                    button("Play", "", 0, -160, 620, 160, mm("OnMainMenuPlayButtonClicked"), focus_default=True,
                           children_before=[icon("play", INK, 76, x=-150),
                                            ui("Label", 50, 0, 360, 120, [text("PLAY", 88, INK, True)])]),
                    tile("Tracks", "Tracks", "flag", -435, row_y,
                         [bind(CANVAS + "/TrackOverview", "GameObject", "SetActive", True)], PALE, INK),
                    tile("DailyReward", "Daily Reward", "gift", -145, row_y, mm("OnDailyRewardButtonClick"),
                         GREEN, WHITE),
                    tile("FreeCoins", "Free Coins", "video", 145, row_y, mm("OnGetFreeCoinsButtonClick"), GOLD, INK,
                         children_after=[ui("Hint", 104, 66, 112, 52, [image(RED, "rounded", raycast=False)],
                                            [label("+100", 32, WHITE)])]),
                    tile("Settings", "Settings", "gear", 435, row_y, mm("OnSettingsButtonClicked"), BLUE, WHITE),
                    small("Privacy", "shield", 774, corner_y, mm("OnPrivacyButtonClicked")),
                    small("RateUs", "star", -874, corner_y, mm("OnRateUsButtonClicked")),
                    small("Share", "share", -774, corner_y, mm("OnShareButtonClick")),
                    small("MoreGames", "apps", -674, corner_y, mm("OnMoreGamesButtonClicked")),
                    small("Exit", "power", 874, corner_y, mm("OnExitButtonClicked"), color=RED)])


RATINGS = [("Power", "PowerBar", "PowerText"), ("Suspension", "SuspensionBar", "SuspensionText"),
           ("Brakes", "BrakeBar", "BrakesText"), ("Nitro", "NosBar", "NosText")]


def showroom_page():
    rows = []
    for i, (caption, bar, pct) in enumerate(RATINGS):
        y = 120 - i * 100
        rows += [ui(caption + "Label", -250, y + 22, 300, 50, [text(caption, 36, PALE, True, "middleLeft")],
                    pivot=(0, 0.5)),
                 ui(caption + "Track", -40, y - 22, 420, 26, [image("#FFFFFF26", "rounded", raycast=False)],
                    [stretch(bar, [image(ORANGE, "rounded", raycast=False, fill=0.5)])]),
                 ui(pct, 220, y - 22, 110, 50, [text("50%", 36, WHITE, True, "middleRight")])]
    ratings = ui("Ratings", 650, 40, 560, 520, [image(PANEL, "rounded")],
                 [ui("Heading", 0, 215, 500, 60, [text("Bus Ratings", 44, WHITE, True)])] + rows)
    # The bar and the lock panel take turns under the bus; the play button stays in its corner for
    # both, because a locked bus on the stand still leaves the last owned one to drive.
    bottom = ui("BottomBar", -120, 120, 640, 110, [image(PANEL, "rounded")],
                [label("Ready to drive", 46, GREEN)], anchor=(0.5, 0))
    play = button("Play", "Choose a Level", -60, 120, 420, 130, mm("OnBusSelectionPlayButtonClicked"), size=42,
                  focus_default=True, anchor=(1, 0), pivot=(1, 0.5))
    lock = ui("BusLockPanel", -120, 120, 960, 170, [image(PANEL, "rounded")],
              [ui("Lock", -390, 0, 90, 90, [image(PALE, "lock", raycast=False)]),
               ui("Locked", -200, 30, 260, 60, [text("Locked", 44, WHITE, True)]),
               coin_icon(-270, -35, 46),
               ui("Price", -120, -35, 220, 60, [text("5000", 44, GOLD, True, "middleLeft")]),
               button("Buy", "Buy", 280, 0, 300, 120, mm("OnBuyButtonClicked"), color=GREEN, ink=WHITE, size=52)],
              anchor=(0.5, 0), active=False)
    return stretch("Showroom", [],
                   [top_bar("Showroom", 0),
                    button("Left", "\u25C0", -840, 40, 150, 150, mm("OnLeftArrowButtonClicked"), size=64),
                    button("Right", "\u25B6", 200, 40, 150, 150, mm("OnRightArrowButtonClicked"), size=64),
                    ratings, bottom, lock, play],
                   x=PAGE_HIDDEN_X)


def level_button(parent, i, with_stars, group="Level", handler=("MainMenu", "OnLevelButtonClick"), target=MENU,
                 w=180, h=140):
    kids = []
    if with_stars:
        kids.append(ui("StarBase", 0, -36, 150, 44, [],
                       [ui("Star%d" % s, (s - 2) * 48, 0, 42, 42, [image(GOLD, "star", raycast=False)], active=False)
                        for s in (1, 2, 3)]))
    kids.append(ui("Lock", 0, -36 if with_stars else -34, 52, 52, [image(PALE, "lock", raycast=False)]))
    if not with_stars:
        # The menu fills these in: the best time with the chosen bus, and a tick once finished.
        kids.append(ui("BestTime", 0, -36, w - 12, 46, [text("0:00.0", 32, PALE, True)], active=False))
        kids.append(ui("Done", w / 2 - 24, h / 2 - 24, 40, 40, [image(GREEN, "circle", raycast=False)],
                       [ui("Tick", 0, 0, 40, 40, [text("\u2713", 30, WHITE, True)])], active=False))
    return faced_button("%s/%s%d" % (parent, group, i), str(i), 0, 0, w, h, [bind(target, handler[0], handler[1], i)],
                        size=56, marker=(24, 24), interactable=False, children=kids,
                        caption_y=28 if with_stars else 20, disabled=[0.55, 0.6, 0.7, 1.0])


def grid(name, buttons, cell, columns, w, h, x=0, y=0):
    return ui(name, x, y, w, h,
              [{"type": "GridLayout", "cellSize": list(cell), "spacing": [30, 30], "constraint": "fixedColumnCount",
                "constraintCount": columns, "childAlignment": "middleCenter"}],
              buttons)


def levels_page():
    buttons = [level_button(CANVAS + "/Levels/Grid", i, False) for i in range(1, 21)]
    return stretch("Levels", [image(NAVY)],
                   [top_bar("Choose a Level", 1),
                    grid("Grid", buttons, (180, 130), 5, 1100, 620, y=40),
                    button("Play", "Play", 0, 90, 420, 120, mm("OnLevelSelectionPlayButtonClicked"), size=56, focus_default=True,
                           anchor=(0.5, 0))],
                   x=PAGE_HIDDEN_X)


def track_overview():
    ov = CANVAS + "/TrackOverview"
    impossible = [level_button(ov + "/ImpossibleTracks/Grid", i, True, handler=("LevelSelection", "OnLevelButtonClick"), target=ov, w=170, h=150)
                  for i in range(1, 21)]
    offroad = [level_button(ov + "/OffroadTracks/Grid", i, True, group="OffLevel", handler=("LevelSelection", "OnOffroadLevelButtonClick"),
                            target=ov, w=170, h=150)
               for i in range(1, 11)]
    groups = [ui("ImpossibleTracks", 0, -20, 1200, 780, [],
                 [ui("Heading", 0, 360, 1000, 60, [text("Impossible Tracks", 44, ORANGE, True)]),
                  grid("Grid", impossible, (170, 150), 5, 1100, 690, y=-30)]),
              ui("OffroadTracks", 0, -20, 1200, 780, [],
                 [ui("Heading", 0, 360, 1000, 60, [text("Offroad Tracks", 44, ORANGE, True)]),
                  grid("Grid", offroad, (170, 150), 5, 1100, 330, y=100)],
                 active=False)]
    bar = stretch("TopBar", [image(PANEL)],
                  [ui("Title", 0, 0, 1000, 100, [text("Track Overview", 64, WHITE, True)]),
                   button("Back", "Back", 40, 0, 220, 90, [bind(ov, "LevelSelection", "OnBackButtonClicked")],
                          color=PALE, size=42, anchor=(0, 0.5), pivot=(0, 0.5)),
                   ui("Coins", -40, 0, 380, 96, [image(PANEL, "rounded")],
                      [coin_icon(-130, 0, 62), ui("Amount", 40, 0, 260, 80, [text("0", 52, WHITE, True, "middleLeft")])],
                      anchor=(1, 0.5), pivot=(1, 0.5))],
                  bottom=1080 - 130)
    return stretch("TrackOverview",
                   [image(NAVY),
                    {"type": "LevelSelection", "CurrencyText": ov + "/TopBar/Coins/Amount",
                     "ImpossibleTrackLevels": ov + "/ImpossibleTracks", "OffroadTrackLevels": ov + "/OffroadTracks",
                     "Levels": [ov + "/ImpossibleTracks/Grid/Level%d" % i for i in range(1, 21)],
                     "LevelButtonGlow": [ov + "/ImpossibleTracks/Grid/Level%d/Glow" % i for i in range(1, 21)],
                     "OffroadLevels": [ov + "/OffroadTracks/Grid/OffLevel%d" % i for i in range(1, 11)],
                     "OffroadLevelButtonGlow": [ov + "/OffroadTracks/Grid/OffLevel%d/Glow" % i for i in range(1, 11)]}],
                   [bar] + groups +
                   [ui("Hint", 0, 60, 1400, 50, [text("Earn three stars by reaching the finish.", 34, PALE)],
                       anchor=(0.5, 0)),
                    button("Play", "Play", -70, 70, 300, 110, [bind(ov, "LevelSelection", "OnPlayButtonClick")], focus_default=True,
                           size=52, anchor=(1, 0), pivot=(1, 0.5))],
                   active=False)


def choice(name, caption, x, y, handler, marker_on=False, arg=None):
    return faced_button(CANVAS + "/SettingsPanel/Window/" + name, caption, x, y, 280, 110, mm(handler, arg),
                        marker=(24, 24), marker_on=marker_on)


def controls_page(path):
    """Every key, controller button and touch control, in place of the settings window."""
    w, h = controls_table.PAGE

    def cell(name, x, y, cw, ch, value, size, bold, heading):
        return ui(name, x, y, cw, ch, [text(value, size, ORANGE if heading else (WHITE if bold else PALE), bold)])

    return ui("ControlsPage", 0, 0, w, h, [image(PANEL_SOLID, "rounded")],
              [ui("Title", 0, h / 2 - 70, w - 80, 90, [text("Controls", 64, WHITE, True)])] +
              controls_table.cells(cell, h / 2 - 160) +
              [button("Back", "Back", 0, -h / 2 + 80, 300, 100,
                      [bind(path, "ControlsSettings", "OnControlsPageBackClick")], color=PALE, size=44,
                      focus_default=True)],
              active=False)


def settings_popup():
    path = CANVAS + "/SettingsPanel"

    def cs(handler, arg=None):
        return [bind(path, "ControlsSettings", handler, arg)]

    win = path + "/Window/"
    return stretch("SettingsPanel",
                   [{"type": "ControlsSettings", "AutomaticGlow": win + "OnScreenAutomatic/Glow",
                     "AlwaysGlow": win + "OnScreenAlways/Glow", "NeverGlow": win + "OnScreenNever/Glow",
                     "SettingsWindow": path + "/Window", "ControlsPage": path + "/ControlsPage"}],
                   [shade(),
                    window(1100, 980, "Settings",
                           [ui("Graphics", 0, 290, 900, 60, [text("Graphics", 44, PALE, True)]),
                            choice("Low", "Low", -320, 195, "OnLowGraphicsButtonClick"),
                            choice("Medium", "Medium", 0, 195, "OnMediumGraphicsButtonClick", marker_on=True),
                            choice("High", "High", 320, 195, "OnHighGraphicsButtonClick"),
                            ui("Sound", 0, 85, 900, 60, [text("Sound", 44, PALE, True)]),
                            choice("SoundOn", "On", -170, -10, "OnSoundsOnOffButtonClick", marker_on=True, arg=1),
                            choice("SoundOff", "Off", 170, -10, "OnSoundsOnOffButtonClick", arg=0),
                            ui("OnScreen", 0, -120, 900, 60, [text("On-screen controls", 44, PALE, True)]),
                            faced_button(win + "OnScreenAutomatic", "Automatic", -320, -215, 280, 110,
                                         cs("OnOnScreenControlsClick", 0), marker=(24, 24), marker_on=True, size=40),
                            faced_button(win + "OnScreenAlways", "Always", 0, -215, 280, 110,
                                         cs("OnOnScreenControlsClick", 1), marker=(24, 24), size=40),
                            faced_button(win + "OnScreenNever", "Never", 320, -215, 280, 110,
                                         cs("OnOnScreenControlsClick", 2), marker=(24, 24), size=40),
                            button("ControlsPageButton", "Controls", -170, -380, 300, 100,
                                   cs("OnControlsPageClick"), color=BLUE, ink=WHITE, size=44),
                            button("Close", "Close", 170, -380, 300, 100, mm("OnBackButtonClicked", 4), color=PALE,
                                   size=44)]),
                    controls_page(path)],
                   scale=[0, 0, 0])


PRIVACY_TEXT = ("Sky Bus shows ads to stay free. Choose whether our ad partner may personalise them using "
                "your device's advertising identifier. Your choice applies from the next ad on.")


def privacy_popup():
    panel = CANVAS + "/PrivacyPolicyPanel"
    return stretch("PrivacyPolicyPanel", [{"type": "PrivacyAndGdprPanel", "PrivacyAndGdprPanelObj": panel}],
                   [shade(),
                    window(1400, 760, "Privacy",
                           [ui("Explanation", 0, 140, 1300, 170, [text(wrap(PRIVACY_TEXT, 38, 1250), 38, PALE)]),
                            button("ShowRelevant", "Personalised ads", -320, -40, 560, 110,
                                   [bind(panel, "PrivacyAndGdprPanel", "RelevantOrIrrelevantAds", "ShowRelevant")],
                                   color=GREEN, ink=WHITE, size=38),
                            button("ShowIrrelevant", "Non-personalised ads", 320, -40, 560, 110,
                                   [bind(panel, "PrivacyAndGdprPanel", "RelevantOrIrrelevantAds", "ShowIrrelevant")],
                                   color=BLUE, ink=WHITE, size=38),
                            button("PrivacyPolicy", "Read our privacy policy", -220, -270, 520, 100,
                                   [bind(panel, "PrivacyAndGdprPanel", "OpenPrivacyPolicy")], color=GREY,
                                   ink=WHITE, size=34),
                            button("Close", "Close", 300, -270, 300, 100, mm("OnBackButtonClicked", 6), color=PALE,
                                   size=44)])],
                   scale=[0, 0, 0])


def daily_popup():
    return stretch("DailyRewardPanel", [],
                   [shade(),
                    window(1500, 900, "Daily Reward",
                           [ui("Subtitle", 0, 300, 1300, 50,
                               [text("Come back every day: each claim pays 500 coins.", 34, PALE)]),
                            ui("CalendarSlot", 0, -20, 1400, 580, [{"type": "DailyRewardPopupSlot"}]),
                            button("Close", "Close", 0, -370, 300, 100, mm("OnBackButtonClicked", 5), color=PALE,
                                   size=44)])],
                   scale=[0, 0, 0])


BANNERS = [("EarnedCashNotification", "+100 coins! Thanks for watching.", GREEN),
           ("AdNotAvailableNotification", "No video right now. Please try again later.", GREY),
           ("NewVehicleUnlockedNotification", "New bus unlocked! It's ready to drive.", ORANGE),
           ("NotEnoughCashNotification", "Not enough coins. Finish levels to earn more.", RED)]


def banners():
    # Solid cards: what they say must read over whatever the page shows behind them.
    return [ui(name, 0, BANNER_HIDDEN_Y, 1120, 96, [image(color, "rounded")],
               [label(message, 40, WHITE if color != ORANGE else INK)])
            for name, message, color in BANNERS]


def loading_cover():
    return stretch("LoadingPanel", [image(INK)],
                   [ui("Message", 0, 40, 1200, 110, [text("Loading...", 80, WHITE, True)]),
                    ui("Tip", 0, -80, 1600, 70,
                       [text("Tip: brake before a jump, a bus lands better slow than fast.", 36, PALE)])],
                   active=False)


def showroom_stage():
    buses = [{"prefab": "prefabs/BusModel%d" % i, "name": "Bus%d" % i, "position": [0.0, 1.0, 0.0],
              "active": i == 1} for i in (1, 2, 3)]
    return [
        node("MenuCamera", [{"type": "Camera", "fieldOfView": 40, "nearClip": 0.3, "farClip": 400}],
             position=[0, 6.4, -20], rotation=[10.5, 8.5, 0]),
        node("Sun", [{"type": "Light", "color": "#FFF1DC", "intensity": 1.15}],
             rotation=[42, 25, 0]),
        node("Environment",
             [{"type": "SkyMaterial", "zenith": "#1D4E8F", "horizon": "#F2B880", "ground": "#3A3F47",
               "sunColor": "#FFE2B8", "fogColor": "#D9B48F", "fogDensity": 0.004, "ambient": "#6A7386"},
              {"type": "RenderSettings", "skybox": "Environment", "ambientIntensity": 1.0}]),
        node("Stage", [], [
            node("Floor", [{"type": "MeshRenderer", "mesh": "plane", "color": "#3B4350", "pattern": "checker"}],
                 scale=[80, 1, 80]),
            node("Plinth", [{"type": "MeshRenderer", "mesh": "cylinder", "color": "#2B3038"}],
                 position=[0, 0.35, 0], scale=[15, 0.7, 15]),
            node("Turntable", [{"type": "StandRotator", "degreesPerSecond": 12}], [
                node("Disc", [{"type": "MeshRenderer", "mesh": "cylinder", "color": "#C9D2DC", "pattern": "none"}],
                     position=[0, 0.85, 0], scale=[14, 0.3, 14]),
            ] + buses, rotation=[0, 150, 0]),
        ]),
    ]


HOME_STAGE = "HomeStage"
# Far behind the showroom's camera, so neither view shows the other's set.
HOME_STAGE_AT = [0.0, 0.0, -900.0]
HOME_TRACK_HEIGHT = 60


def home_stage():
    """The home page's backdrop: a piece of sky track like the levels' (a bend, the straight the
    bus is parked on, a kicker into the sky), the ground far below, the three bus models (the
    chosen one shows) and a camera circling them slowly."""
    sys.dont_write_bytecode = True  # leave no cache beside the scripts
    sys.path.insert(0, HERE)
    import make_levels
    t = make_levels.Track(0, HOME_TRACK_HEIGHT, 12)
    t.curve(-40, 60).straight(20).curve(40, 60).straight(24)
    parked, heading = r3([t.x, t.y, t.z]), t.heading
    t.straight(30).curve(-25, 70).ramp(20, 5)
    buses = [{"prefab": "prefabs/BusModel%d" % i, "name": "Bus%d" % i, "active": i == 1} for i in (1, 2, 3)]
    return node(HOME_STAGE, [], [
        # A redraw of this world costs a software rasteriser about as much as a driving frame. Six a
        # second while turning two degrees a second keeps each step of the turn to a third of a
        # degree, smooth enough behind the menu at half the cost of a faster turn.
        node("HomeCamera", [{"type": "Camera", "fieldOfView": 40, "nearClip": 0.5, "farClip": 900, "depth": 1,
                             "redrawsPerSecond": 6},
                            {"type": "OrbitCamera", "target": HOME_STAGE + "/Parked", "radius": 26, "height": 2.0,
                             "lookHeight": -3.5, "degreesPerSecond": 2, "angle": 215}]),
        node("Ground", [{"type": "MeshRenderer", "mesh": "plane", "pattern": "grass", "color": "#5E8C3A",
                         "castShadows": False}], position=[0, 0, 0], scale=[1400, 1, 1400]),
        node("Track", [{"type": "LevelRoad", "track": {"start": t.start, "pieces": t.pieces}, "drivable": False}]),
        node("Parked", [], buses, position=parked, rotation=[0, heading, 0]),
    ], position=HOME_STAGE_AT)


def r3(v):
    return [round(float(x), 3) for x in v]


def menu_scene():
    c = CANVAS
    fields = {
        "type": "MainMenu", "EaseInwards": "OutBack", "EaseOutwards": "InQuad", "InTime": 1.0,
        "MainMenuPanel": c + "/Home", "BusSelectionPanel": c + "/Showroom", "LevelSelectionPanel": c + "/Levels",
        "DailyRewardPanel": c + "/DailyRewardPanel", "PrivacyPolicyPanel": c + "/PrivacyPolicyPanel",
        "SettingsPanel": c + "/SettingsPanel", "LoadingPanel": c + "/LoadingPanel",
        "BottomBar": c + "/Showroom/BottomBar", "BusLockPanel": c + "/Showroom/BusLockPanel",
        "DailyRewardsButton": c + "/Home/DailyReward", "VideoAdButton": c + "/Home/FreeCoins",
        "CoinsText": c + "/Home/Coins/Amount", "PriceText": c + "/Showroom/BusLockPanel/Price",
        "PowerText": c + "/Showroom/Ratings/PowerText", "SuspensionText": c + "/Showroom/Ratings/SuspensionText",
        "BrakesText": c + "/Showroom/Ratings/BrakesText", "NosText": c + "/Showroom/Ratings/NosText",
        "PowerBar": c + "/Showroom/Ratings/PowerTrack/PowerBar",
        "SuspensionBar": c + "/Showroom/Ratings/SuspensionTrack/SuspensionBar",
        "BrakeBar": c + "/Showroom/Ratings/BrakesTrack/BrakeBar",
        "NosBar": c + "/Showroom/Ratings/NitroTrack/NosBar",
        "LowGraphicsGlow": c + "/SettingsPanel/Window/Low/Glow",
        "MediumGraphicsGlow": c + "/SettingsPanel/Window/Medium/Glow",
        "HighGraphicsGlow": c + "/SettingsPanel/Window/High/Glow",
        "SoundsOnGlow": c + "/SettingsPanel/Window/SoundOn/Glow",
        "SoundsOffGlow": c + "/SettingsPanel/Window/SoundOff/Glow",
        "Levels": [c + "/Levels/Grid/Level%d" % i for i in range(1, 21)],
        "LevelButtonGlow": [c + "/Levels/Grid/Level%d/Glow" % i for i in range(1, 21)],
        "Buses": ["Stage/Turntable/Bus%d" % i for i in (1, 2, 3)],
    }
    for name, _, _ in BANNERS:
        fields[name] = c + "/" + name
    manager = {"type": "MainSceneManager", "MainMenuPanel": c + "/Home", "LevelsPanel": c + "/TrackOverview",
               "ModeSelectionPanel": c + "/Home", "Loading": c + "/LoadingPanel", "IsLevelSelectionOn": False,
               "MsgStartPoint": c + "/BannerRest"}
    for name, _, _ in BANNERS:
        manager[name] = c + "/" + name
    canvas = node(c, [{"type": "Canvas", "sortingOrder": 0}],
                  [home_page(), showroom_page(), levels_page(), track_overview(),
                   settings_popup(), daily_popup(), privacy_popup()] + banners() +
                  [ui("BannerRest", 0, BANNER_HIDDEN_Y, 10, 10, []), loading_cover()])
    view = node("HomeView", [{"type": "HomeView", "page": c + "/Home", "stage": HOME_STAGE,
                              "buses": [HOME_STAGE + "/Parked/Bus%d" % i for i in (1, 2, 3)]}])
    return scene(showroom_stage() + [home_stage(), canvas, node(MENU, [fields]), node("MainSceneManager", [manager]),
                                     view])


if __name__ == "__main__":
    write("Loading", loading_scene())
    write("MainMenu", menu_scene())
