// Rendered frame time of a driving-like scene at 1280x720 for each quality level, then the time
// to the first frame and the peak resident memory.
// Run under a display (xvfb-run -s "-screen 0 1920x1080x24" bench_render [frames [level]]).
// Each frame is engine.Frame + glFinish, so the figure is the real cost of the frame, not the
// time to queue its commands; swapping and the frame cap are left out.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sys/resource.h>
#include <vector>

#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace sky;

namespace {

GameObject* Mesh(Engine& e, const char* mesh, glm::vec3 pos, glm::vec3 scale, Color c, const char* pattern = "none") {
    GameObject* o = e.CreateObject(mesh);
    o->transform().localPosition = pos;
    o->transform().localScale = scale;
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->color = c;
    mr->pattern = pattern;
    return o;
}

void BuildScene(Engine& e) {
    GameObject* skyObj = e.CreateObject("Sky");
    auto* sky = skyObj->AddComponent<SkyMaterial>();
    e.CreateObject("Settings")->AddComponent<RenderSettings>()->skybox = Ref<SkyMaterial>(sky);

    GameObject* sun = e.CreateObject("Sun");
    sun->transform().LookAt(glm::normalize(glm::vec3(0.5f, -1.0f, 0.6f)));
    sun->AddComponent<Light>()->intensity = 1.2f;

    Mesh(e, "plane", {0, -20, 150}, {600, 1, 600}, {0.35f, 0.55f, 0.3f, 1}, "grass");
    // An elevated track of 10 m tiles with kerbs, winding a little and climbing over ramps.
    for (int i = 0; i < 40; ++i) {
        float z = static_cast<float>(i) * 10.0f;
        float x = std::sin(static_cast<float>(i) * 0.25f) * 6.0f;
        Mesh(e, "box", {x, -0.25f, z}, {8, 0.5f, 10}, {0.25f, 0.25f, 0.27f, 1}, "road");
        Mesh(e, "box", {x - 4.25f, 0.1f, z}, {0.5f, 0.4f, 10}, {0.85f, 0.1f, 0.1f, 1}, "edge");
        Mesh(e, "box", {x + 4.25f, 0.1f, z}, {0.5f, 0.4f, 10}, {0.85f, 0.1f, 0.1f, 1}, "edge");
        if (i % 8 == 4) Mesh(e, "wedge", {x, 0.5f, z}, {7, 1, 6}, {0.9f, 0.7f, 0.1f, 1}, "checker");
        Mesh(e, "cylinder", {x, -10.5f, z}, {1.2f, 20, 1.2f}, {0.6f, 0.6f, 0.62f, 1});
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        float side = u(rng) < 0.5f ? -1.0f : 1.0f;
        glm::vec3 p(side * (10.0f + u(rng) * 60.0f), -20.0f + u(rng) * 25.0f, u(rng) * 400.0f);
        float s = 1.0f + u(rng) * 4.0f;
        Mesh(e, "box", p, {s, s * (0.5f + u(rng)), s}, {u(rng), u(rng), u(rng), 1});
    }
    // The bus: body, windows and four wheels, with its headlights.
    GameObject* bus = Mesh(e, "box", {0, 1.6f, 8}, {2.5f, 2.6f, 9}, {0.95f, 0.75f, 0.1f, 1});
    for (int w = 0; w < 4; ++w) {
        GameObject* wheel = Mesh(e, "cylinder", {(w % 2 ? 0.5f : -0.5f), -0.45f, (w < 2 ? 0.32f : -0.32f)},
                                 {0.4f, 0.2f, 0.12f}, {0.1f, 0.1f, 0.1f, 1});
        wheel->SetParent(bus, false);
        wheel->transform().SetLocalEulerAngles({0, 0, 90});
    }
    for (float x : {-0.8f, 0.8f}) {
        GameObject* lamp = e.CreateObject("Headlight");
        lamp->transform().localPosition = {x, 0.9f, 12.6f};
        lamp->transform().SetLocalEulerAngles({8, 0, 0});
        auto* l = lamp->AddComponent<Light>();
        l->type = Light::Type::Spot;
        l->range = 30;
        l->spotAngle = 50;
        l->intensity = 1.5f;
    }

    GameObject* cam = e.CreateObject("MainCamera");
    cam->transform().localPosition = {0, 5.5f, -4};
    cam->transform().LookAt({0, 1.5f, 20});
    cam->AddComponent<Camera>()->fieldOfView = 60;

    // A driving HUD: pedals, buttons and a coin counter.
    GameObject* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto ui = [&](glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, const char* sprite, Color c) {
        GameObject* o = e.CreateObject("ui", canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
        rt->sizeDelta = size;
        o->transform().localPosition = glm::vec3(pos, 0);
        auto* img = o->AddComponent<Image>();
        img->sprite = sprite;
        img->color = c;
        return o;
    };
    for (int i = 0; i < 4; ++i) ui({0, 0}, {40.0f + i * 190.0f, 40}, {170, 170}, "rounded", {0, 0, 0, 0.45f});
    ui({1, 0}, {-40, 40}, {220, 300}, "rounded", {0.1f, 0.7f, 0.2f, 0.8f});
    ui({1, 0}, {-300, 40}, {220, 220}, "circle", {0.8f, 0.1f, 0.1f, 0.8f});
    GameObject* coins = ui({1, 1}, {-40, -40}, {360, 90}, "rounded", {0, 0, 0, 0.5f});
    auto* t = coins->AddComponent<Text>();
    t->text = "1250";
    t->color = {1, 0.85f, 0.2f, 1};
    t->fontSize = 60;
}

// CPU time of every thread of the process, the software rasteriser's workers included: unlike the
// wall clock, it hardly moves when other programs share the machine.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double PeakMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // An optional second argument picks one level (for profiling it alone).
    const int onlyLevel = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 2) : -1;
    SetLogQuiet(true);
    Engine engine(EngineOptions{{}, {}, false});
    DesktopWindow window;
    WindowOptions o;
    o.vsync = false;
    std::string error;
    if (!window.Open(engine, &error, o)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    window.SetFrameCap(0);
    BuildScene(engine);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("resolution %dx%d, %d frames per level\n", window.drawableSize().x, window.drawableSize().y, frames);
    std::printf("%-8s %10s %10s %10s %10s %8s %8s %8s %8s %8s\n", "quality", "median ms", "p99 ms", "mean fps",
                "cpu ms", "draws", "meshes", "casters", "samples", "peak MB");
    for (int q = 0; q <= 2; ++q) {
        if (onlyLevel >= 0 && q != onlyLevel) continue;
        engine.screen().SetQualityLevel(q);
        std::vector<double> ms, cpu;
        for (int i = 0; i < frames + 20; ++i) {
            window.PumpEvents();
            const double c0 = CpuMs();
            auto t0 = std::chrono::steady_clock::now();
            engine.Frame(1.0 / 60.0);
            glFinish();
            auto t1 = std::chrono::steady_clock::now();
            const double c1 = CpuMs();
            window.Present();
            if (i >= 20) {
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                cpu.push_back(c1 - c0);
            }
        }
        double sum = 0;
        for (double m : ms) sum += m;
        const auto& st = window.renderer()->stats();
        std::printf("%-8d %10.2f %10.2f %10.1f %10.2f %8d %8d %8d %8d %8.1f\n", q, Percentile(ms, 0.5),
                    Percentile(ms, 0.99), 1000.0 * static_cast<double>(ms.size()) / sum, Percentile(cpu, 0.5), st.drawCalls, st.meshInstances, st.shadowCasters,
                    st.samples, PeakMb());
        if (const char* shot = std::getenv("SKYBUS_BENCH_SHOT")) {
            window.Screenshot(std::string(shot) + "/bench-q" + std::to_string(q) + ".png");
            window.PumpEvents();
            engine.Frame(1.0 / 60.0);
            window.Present();
            window.FlushScreenshots();
        }
    }
    // The benchmark's own start: window, shaders, the scene above and its first frame, like the
    // game's (the game logs the same line; scene loading and audio come on top there).
    std::printf("first frame shown %.0f ms after process start\n", window.firstFrameMs());
    std::printf("peak resident memory %.1f MB (every level's targets included)\n", PeakMb());
    window.Close();
    return 0;
}
