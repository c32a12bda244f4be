/*
 * Turns the text of a scripted session into commands and plays them against the running engine
 * between its frames. The whole text is parsed up front, so a malformed line stops the session
 * before anything is pressed. BeforeFrame then takes the commands in order and hands the current
 * one to Step, which returns true to go on or false to be asked again before the next frame. The
 * start time and phase kept in the runner belong to the command in progress and are reset when the
 * next one begins. Presses and drags rely on an engine frame running between two calls, and the
 * first failure ends the run.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "ads/MobileAds.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Overlay.h"
#include "engine/render/ScreenshotWriter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace sky {
namespace {

// Accepts a whole word as a number from 0 to 86400 and leaves out untouched when it refuses. The
// empty check is needed because strtod stops at once on an empty string, where *end is already the
// terminator and the text would pass as 0. Trailing characters, as in "5s", are refused, and so
// are infinities and NaN.
bool ParseSeconds(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 86400) return false;
    out = v;
    return true;
}

}  // namespace

// Stops at the first bad line and returns nothing, dropping the commands read before it. Blank and
// comment-only lines yield no command but still count, so the reported numbers match an editor's.
// An empty script gives an empty list, which is a success and not a failure.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures raw and lineNo by reference, so each call reports the line being read at that
    // moment. The caller may pass a null error.
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptCommand>> {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + Abbreviate(raw) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // Editors on some desktops start a UTF-8 file with a byte-order mark.
        if (lineNo == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
        // Files with CRLF line ends leave a carriage return that would otherwise end up in the
        // text quoted by logs and failures.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A # starts a comment wherever it stands, even inside a word, so no argument can contain
        // one. Without a # find returns npos and substr keeps the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        // Words split at white space and there is no quoting, so a scene name, object path or
        // stored value with a space in it cannot be written as one argument.
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        c.text = raw;
        c.args.assign(w.begin() + 1, w.end());
        const std::string& cmd = w[0];
        size_t n = c.args.size();
        if (cmd == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            if (n != 1 || !ParseSeconds(c.args[0], c.seconds)) return fail("expected: wait SECONDS");
        } else if (cmd == "press") {
            c.kind = ScriptCommand::Kind::Press;
            if (n != 1) return fail("expected: press [Component.]Handler[(ARG)] or press @OBJECT-PATH");
        } else if (cmd == "hold") {
            c.kind = ScriptCommand::Kind::Hold;
            if (n != 2 || !ParseSeconds(c.args[1], c.seconds)) return fail("expected: hold [Component.]Handler[(ARG)] SECONDS");
        } else if (cmd == "key") {
            c.kind = ScriptCommand::Kind::Key;
            if (n != 2 || (c.args[1] != "down" && c.args[1] != "up")) return fail("expected: key NAME down|up");
            // A misspelt key would press nothing and let the script go on as if it had.
            if (std::find(std::begin(Input::kKeyNames), std::end(Input::kKeyNames), c.args[0]) == std::end(Input::kKeyNames)) {
                std::string known;
                for (const char* k : Input::kKeyNames) known += std::string(known.empty() ? "" : " ") + k;
                return fail("unknown key \"" + c.args[0] + "\"; the game reads " + known);
            }
        } else if (cmd == "pointer") {
            c.kind = ScriptCommand::Kind::Drag;
            if (n != 4 || c.args[0] != "drag" || !ParseSeconds(c.args[3], c.seconds)) return fail("expected: pointer drag DX DY SECONDS");
            char* e1 = nullptr;
            char* e2 = nullptr;
            // The results are dropped because this pass just checks the syntax; Step converts the
            // same words again when the drag runs. Negative distances are allowed, unlike seconds.
            std::strtod(c.args[1].c_str(), &e1);
            std::strtod(c.args[2].c_str(), &e2);
            if (*e1 || *e2) return fail("expected: pointer drag DX DY SECONDS");
        } else if (cmd == "autopilot") {
            c.kind = ScriptCommand::Kind::Autopilot;
            if (n != 1 || (c.args[0] != "on" && c.args[0] != "off")) return fail("expected: autopilot on|off");
        } else if (cmd == "ad") {
            c.kind = ScriptCommand::Kind::Ad;
            if (n != 1 || (c.args[0] != "complete" && c.args[0] != "close" && c.args[0] != "fail"))
                return fail("expected: ad complete|close|fail");
        } else if (cmd == "expect") {
            // The word count is part of each test, so "expect scene" without a name falls through
            // to the usage message instead of leaving Step to index a missing argument.
            if (n >= 1 && c.args[0] == "scene" && n == 2) c.kind = ScriptCommand::Kind::ExpectScene;
            else if (n >= 1 && c.args[0] == "pref" && n == 3) c.kind = ScriptCommand::Kind::ExpectPref;
            else if (n >= 1 && c.args[0] == "active" && n == 3 && (c.args[2] == "true" || c.args[2] == "false"))
                c.kind = ScriptCommand::Kind::ExpectActive;
            else return fail("expected: expect scene NAME | expect pref KEY VALUE | expect active PATH true|false");
        } else if (cmd == "waitfor") {
            c.kind = ScriptCommand::Kind::WaitFor;
            // The time limit is the last word in both forms: "waitfor scene Menu 5" has three
            // arguments and "waitfor active A/B true 5" has four. Step relies on that when it
            // quotes args.back().
            bool ok = (n == 3 && c.args[0] == "scene" && ParseSeconds(c.args[2], c.seconds)) ||
                      (n == 4 && c.args[0] == "active" && (c.args[2] == "true" || c.args[2] == "false") &&
                       ParseSeconds(c.args[3], c.seconds));
            if (!ok) return fail("expected: waitfor scene NAME SECONDS | waitfor active PATH true|false SECONDS");
        } else if (cmd == "screenshot") {
            c.kind = ScriptCommand::Kind::Screenshot;
            if (n != 1) return fail("expected: screenshot FILE");
            std::string why;
            // Checked here so that a bad file name fails the parse and not a session already under
            // way.
            if (!ScreenshotWriter::IsPlainName(c.args[0], &why)) return fail(why);
        } else if (cmd == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            if (n != 0) return fail("quit takes nothing");
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
        out.push_back(std::move(c));
    }
    return out;
}

ScriptRunner::ScriptRunner(Engine& engine, std::vector<ScriptCommand> commands, Hooks hooks)
    : engine_(engine), commands_(std::move(commands)), hooks_(std::move(hooks)) {}

// Sets finished_ as well as failed_, so BeforeFrame does nothing from then on. Callers in Step
// still have to return after it.
void ScriptRunner::Fail(const ScriptCommand& c, const std::string& why) {
    failed_ = true;
    finished_ = true;
    failure_ = "script: line " + std::to_string(c.line) + ": " + Abbreviate(c.text) + ": " + why;
    Log(failure_);
    // The script may have left a key or the pointer down, and no later line will lift it.
    engine_.input().ReleaseAll();
}

// An @ spec names one object by its path; other specs search the buttons' click bindings. Either
// way a button that is hidden or not interactable is refused, as a person could not press it. The
// error pointer may be null.
Button* ScriptRunner::FindButton(Engine& engine, const std::string& spec, std::string* error) {
    auto all = engine.FindObjectsOfType<Button>();
    if (!spec.empty() && spec[0] == '@') {
        GameObject* obj = engine.FindPath(spec.substr(1));
        Button* b = obj ? obj->GetComponent<Button>() : nullptr;
        if (!b) {
            if (error) *error = "no button at \"" + spec.substr(1) + "\"";
            return nullptr;
        }
        if (!engine.ui().IsVisible(*b) || !b->interactable) {
            if (error) *error = "the button at \"" + spec.substr(1) + "\" is not visible and interactable";
            return nullptr;
        }
        return b;
    }
    // The argument is cut off before the component, so a dot inside the parentheses, as in
    // "Set(0.5)", is not taken for the separator. "Shop.Buy(3)" has its parenthesis at index 8 of
    // 11 characters: the argument is the 11 - 8 - 2 = 1 character "3", the rest is "Shop.Buy", and
    // the dot splits that into "Shop" and "Buy".
    std::string comp, handler = spec, arg;
    bool hasArg = false;
    size_t paren = handler.find('(');
    if (paren != std::string::npos) {
        if (handler.back() != ')') {
            if (error) *error = "unbalanced parenthesis";
            return nullptr;
        }
        arg = handler.substr(paren + 1, handler.size() - paren - 2);
        handler = handler.substr(0, paren);
        hasArg = true;
    }
    size_t dot = handler.find('.');
    if (dot != std::string::npos) {
        comp = handler.substr(0, dot);
        handler = handler.substr(dot + 1);
    }
    std::vector<Button*> matches;
    int hidden = 0;
    for (Button* b : all) {
        // A flag and not a count: a button with several matching callbacks must enter the matches
        // once, or it would look ambiguous.
        bool bound = false;
        for (auto& cb : b->onClick) {
            if (cb.handler != handler || (!comp.empty() && cb.component != comp)) continue;
            // A spec without parentheses matches just the callbacks that carry no argument. "Buy"
            // therefore does not find a button bound to Buy with 3; that one has to be asked for
            // as "Buy(3)".
            if (hasArg ? cb.arg.ToString() == arg : cb.arg.kind == HandlerArg::Kind::None) bound = true;
        }
        if (!bound) continue;
        if (engine.ui().IsVisible(*b) && b->interactable)
            matches.push_back(b);
        else
            ++hidden;
    }
    // Two visible matches are an error and not a choice of the first, since the script would then
    // depend on the search order.
    if (matches.size() == 1) return matches[0];
    if (error) {
        if (matches.empty())
            *error = "no visible, interactable button is bound to " + spec +
                     (hidden ? " (" + std::to_string(hidden) + " bound but hidden or not interactable)" : "");
        else
            *error = std::to_string(matches.size()) + " visible buttons are bound to " + spec;
    }
    return nullptr;
}

glm::vec2 ScriptRunner::Center(Button& b) const {
    auto* rt = b.gameObject().GetComponent<RectTransform>();
    return rt ? engine_.ui().ScreenCenter(*rt) : glm::vec2(0.0f);
}

// Commands that finish at once run one after another before the same frame; the loop leaves as
// soon as one needs more frames. An empty script finishes on the first call.
void ScriptRunner::BeforeFrame() {
    while (!finished_) {
        if (next_ >= commands_.size()) {
            finished_ = true;
            return;
        }
        const ScriptCommand& c = commands_[next_];
        if (!started_) {
            Log("script: line " + std::to_string(c.line) + ": " + Abbreviate(c.text));
            started_ = true;
            startReal_ = engine_.time().realtime();
            phase_ = 0;
        }
        if (!Step(c)) return;  // needs more frames
        // Leaves next_ on the failed command.
        if (failed_) return;
        started_ = false;
        ++next_;
    }
}

// A failed command also returns true, with failed_ set, so BeforeFrame must look at failed_ before
// moving on. Commands that span frames use phase_ to remember how far they got.
bool ScriptRunner::Step(const ScriptCommand& c) {
    Input& in = engine_.input();
    double elapsed = engine_.time().realtime() - startReal_;
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::Wait:
            // The epsilon keeps rounding in the summed frame times from costing an extra frame.
            return elapsed + Time::kEpsilon >= c.seconds;
        case K::Press:
        case K::Hold: {
            // A press spans three calls: pointer down, pointer up after one frame, then done after
            // another. The button is looked up and checked in the first call alone, and pos_ keeps
            // the spot, so the release lands where the press did even if the button has moved.
            if (phase_ == 0) {
                std::string err;
                Button* b = FindButton(engine_, c.args[0], &err);
                if (!b) {
                    Fail(c, err);
                    return true;
                }
                pos_ = Center(*b);
                // Adverts lie over the game's own UI and are not part of its raycast, so they are
                // tested separately, in overlay coordinates.
                glm::vec2 onOverlay = WindowToOverlay(pos_, in.windowSize());
                for (Overlay* o : engine_.overlays())
                    if (o->visible() && o->Covers(onOverlay)) {
                        Fail(c, "the button is covered by an advert (ad close or ad complete first)");
                        return true;
                    }
                Component* top = engine_.ui().Raycast(pos_);
                bool onButton = false;
                // The raycast may hit a child of the button, such as its label, so the hit counts
                // when the button is the object itself or one of its ancestors.
                for (GameObject* o = top ? &top->gameObject() : nullptr; o; o = o->parent())
                    if (o == &b->gameObject()) onButton = true;
                if (!onButton) {
                    Fail(c, "the button is covered by \"" + (top ? top->gameObject().Path() : std::string("nothing")) + "\"");
                    return true;
                }
                in.PointerDown(Input::kMousePointer, pos_);
                phase_ = 1;
                startReal_ = engine_.time().realtime();
                return false;
            }
            if (phase_ == 2) return true;  // the release has gone through a frame: the click happened
            if (c.kind == K::Hold && elapsed + Time::kEpsilon < c.seconds) return false;
            in.PointerUp(Input::kMousePointer, pos_);
            phase_ = 2;
            return false;
        }
        case K::Key:
            // Takes no frame of its own: a down and an up on neighbouring lines both reach Input
            // before the same frame. Put a wait between them to hold the key. A key left down is
            // not lifted when the script simply ends.
            if (c.args[1] == "down")
                in.KeyDown(c.args[0]);
            else
                in.KeyUp(c.args[0]);
            return true;
        case K::Drag: {
            // Drags start at the middle of the window and are measured in the units of Input's
            // window size, which DesktopWindow sets to drawable pixels.
            glm::vec2 size = in.windowSize();
            glm::vec2 from = size * 0.5f;
            glm::vec2 delta(std::strtof(c.args[1].c_str(), nullptr), std::strtof(c.args[2].c_str(), nullptr));
            if (phase_ == 0) {
                in.PointerDown(Input::kMousePointer, from);
                phase_ = 1;
                startReal_ = engine_.time().realtime();
                return false;
            }
            // In a window 800 wide, "pointer drag 100 0 2" starts at x = 400 and stands at 400 +
            // 100 * 0.25 = 425 after half a second. A duration of 0 goes straight to the end
            // without dividing by it.
            double t = c.seconds > 0 ? std::min(1.0, elapsed / c.seconds) : 1.0;
            in.PointerMove(Input::kMousePointer, from + delta * static_cast<float>(t));
            if (t < 1.0) return false;
            // Holds the pointer at the end point for one frame before the release, so the game
            // sees the full distance while it is still down. Phase 3 then gives the release a
            // frame too.
            if (phase_ == 1) {
                phase_ = 2;
                return false;
            }
            if (phase_ == 3) return true;
            in.PointerUp(Input::kMousePointer, from + delta);
            phase_ = 3;
            return false;
        }
        case K::Autopilot: {
            std::string err = "no autopilot in this scene";
            // The hook may replace the message with its own reason; the default stands when no
            // hook is set.
            if (!hooks_.autopilot || !hooks_.autopilot(c.args[0] == "on", &err)) Fail(c, err);
            return true;
        }
        case K::Ad: {
            bool ok = c.args[0] == "complete" ? ads::MobileAds::Complete()
                      : c.args[0] == "close"  ? ads::MobileAds::Close()
                                              : ads::MobileAds::Fail();
            if (!ok) Fail(c, "no advert is shown or loading");
            return true;
        }
        case K::ExpectScene:
            if (engine_.activeSceneName() != c.args[1])
                Fail(c, "the active scene is \"" + engine_.activeSceneName() + "\"");
            return true;
        case K::ExpectPref: {
            // Checked against the file, not the game's memory: a value that never reached the
            // disk is lost at the next crash, and a script must not call that a pass.
            PreferenceStore& p = engine_.prefs();
            const std::string& key = c.args[1];
            const std::string& want = c.args[2];
            // Asked first because the file may still hold the older value, which could match by
            // accident. A pending deletion counts as unsaved too.
            if (p.IsUnsaved(key)) {
                Fail(c, "\"" + key + "\" is not yet saved" + (p.HasKey(key) ? "" : " (its deletion)") +
                            (p.SaveError().empty() ? "" : ": " + p.SaveError()));
                return true;
            }
            std::optional<PreferenceStore::StoredValue> stored;
            std::string error;
            if (!p.ReadCommitted(key, &stored, &error)) {
                Fail(c, "cannot read the store: " + error);
                return true;
            }
            if (!stored) {
                Fail(c, "\"" + key + "\" is not stored");
                return true;
            }
            std::string got;
            switch (stored->kind) {
                case PreferenceStore::StoredValue::Kind::String: got = stored->s; break;
                case PreferenceStore::StoredValue::Kind::Int: got = std::to_string(stored->i); break;
                case PreferenceStore::StoredValue::Kind::Float: {
                    char* end = nullptr;
                    double w = std::strtod(want.c_str(), &end);
                    // Numbers compare within 1e-4, so a stored 0.30005 meets an expected 0.3 and
                    // 0.3002 does not. An expected word that is no number, or is too far off, goes
                    // on to the text comparison below.
                    if (*end == '\0' && std::fabs(w - stored->f) < 1e-4) return true;
                    std::ostringstream os;
                    os << stored->f;
                    got = os.str();
                    break;
                }
            }
            if (got != want) Fail(c, "\"" + key + "\" holds " + Abbreviate(got));
            return true;
        }
        case K::ExpectActive: {
            GameObject* o = engine_.FindPath(c.args[1]);
            bool want = c.args[2] == "true";
            // A missing object counts as inactive, so expecting false passes when nothing is at
            // the path.
            bool is = o && o->activeInHierarchy();
            if (!o && want) Fail(c, "no object at \"" + c.args[1] + "\"");
            else if (is != want) Fail(c, std::string("it is ") + (is ? "active" : "inactive"));
            return true;
        }
        case K::WaitFor: {
            bool done;
            if (c.args[0] == "scene") {
                done = engine_.activeSceneName() == c.args[1];
            } else {
                GameObject* o = engine_.FindPath(c.args[1]);
                done = (o && o->activeInHierarchy()) == (c.args[2] == "true");
            }
            if (done) return true;
            // The condition is tested before the clock, so a change that arrives in the last frame
            // still passes.
            if (elapsed > c.seconds) Fail(c, "still not so after " + c.args.back() + " s");
            // False until the time runs out, which brings the command back next frame; after Fail
            // it is true.
            return failed_;
        }
        case K::Screenshot:
            // The capture happens at the next frame; the next command waits for it, so a press
            // right after a screenshot does not show up in the picture.
            if (phase_ == 1) return true;
            // A headless run sets no picture but does not fail, so the same script can run with or
            // without a window.
            if (hooks_.screenshot)
                hooks_.screenshot(c.args[0]);
            else
                Log("screenshot " + c.args[0] + ": no window in a headless run, nothing written");
            phase_ = 1;
            return false;
        case K::Quit:
            // Saves before asking for the quit. Setting finished_ ends the loop in BeforeFrame, so
            // lines after quit do not run, and the script counts as passed.
            engine_.prefs().Save();
            engine_.RequestQuit();
            finished_ = true;
            return true;
    }
    return true;
}

}  // namespace sky
