"""The one web site every address the game opens lives on. The host is a reserved example name
(nobody can own it) until the game has a real site; the start-up scene, the main menu, the pause
panel and the house adverts all take their addresses from here, so they can never disagree."""

SITE = "https://skybus.example.com"
PRIVACY = SITE + "/privacy"
# The game's own page, with the package identifier after "id=", and the page listing our games.
STORE_DETAILS = SITE + "/store/apps/details?id="
DEVELOPER_PAGE = SITE + "/games"


def game_page(slug):
    """The page of one of our other games."""
    return SITE + "/games/" + slug
