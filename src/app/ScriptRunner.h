#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sky {

class Engine;
class Button;

// One line of a scripted session.
struct ScriptCommand {
    enum class Kind { Wait, Press, Hold, Key, Drag, Autopilot, Ad, ExpectScene, ExpectPref, ExpectActive, WaitFor, Screenshot, Quit };
    Kind kind;
    int line = 0;
    std::string text;               // the line as written
    std::vector<std::string> args;  // words after the command
    double seconds = 0.0;
};

// Parses a whole script; a bad line fails the parse with "line N: <line>: <reason>".
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error);

// Drives the real game through the same input path as a person: it feeds pointer and key events
// into the engine's Input before each frame and checks expectations between frames.
class ScriptRunner {
public:
    struct Hooks {
        std::function<bool(bool on, std::string* error)> autopilot;
        std::function<void(const std::string& file)> screenshot;
    };
    ScriptRunner(Engine& engine, std::vector<ScriptCommand> commands, Hooks hooks);

    // Call before every engine frame.
    void BeforeFrame();
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // Button lookup shared with tests: the one visible, interactable button bound to the spec
    // ("[Component.]Handler[(ARG)]" or "@path"); nullptr with *error saying why otherwise.
    static Button* FindButton(Engine& engine, const std::string& spec, std::string* error);

private:
    bool Step(const ScriptCommand& c);  // true: command finished, go on to the next
    void Fail(const ScriptCommand& c, const std::string& why);
    glm::vec2 Center(Button& b) const;

    Engine& engine_;
    std::vector<ScriptCommand> commands_;
    Hooks hooks_;
    size_t next_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    std::string failure_;
    // state of the running command
    bool started_ = false;
    double startReal_ = 0.0;
    int phase_ = 0;
    glm::vec2 pos_{0.0f};
};

}  // namespace sky
