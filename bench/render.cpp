// Rendered frame time of the real game at 1280x720: the home page, and the driving scene of a
// clear (level 1), a dusk (level 2) and a storm level with rain (level 3, also with the
// headlights on, and from the driver's seat), each at every quality level, while the autopilot
// drives; level 1 again with the
// bus's effects switched off, for what they cost, and the heavy case of the effects: braking and
// sliding in the rain, with smoke, spray and skid marks all at once.
// Run under a display:
//     xvfb-run -a -s "-screen 0 1920x1080x24" bench_render [frames] [quality|all] [scene] [runs] [scale]
// where scene is one of the cases below or any level as levelN, and runs repeats each case from a
// fresh start, printing the spread of its median and p99 across the runs. scale is the share of
// the window's resolution the world is drawn at (0.5..1, default 1), or auto as the game plays:
// lowered while frames run over their budget; the "world %" column is the median drawn.
// and on two cores with `taskset -c 0,1` in front. Each timed frame is the engine's frame plus
// glFinish, so the figure is the real cost of drawing, not the time to queue its commands;
// showing the frame and the 60 fps cap come after the clock stops. SKYBUS_BENCH_SHOT=dir saves a
// screenshot of each case; SKYBUS_BENCH_TIMES=dir writes every timed frame (ms, cpu ms, submit ms).
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/Frontend.h"
#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "vehicle/VehicleEffects.h"

using namespace sky;

namespace {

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

// The way a player reaches a level: home page, showroom, level grid, play; the loading cover's
// interstitial is closed once it may be.
std::string ToLevel(int level) {
    return "press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
           "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\n"
           "press MainMenu.OnLevelButtonClick(" + std::to_string(level) + ")\n"
           "press MainMenu.OnLevelSelectionPlayButtonClicked\n"
           "waitfor scene GamePlay 10\nwait 0.5\nad close\nwait 0.5\nautopilot on\nwait 0.5\n";
}

struct Case {
    std::string name;
    std::string script;  // from the home page to what is measured
    bool effects = true;
};

// The bus's particles and skid marks, stopped and hidden.
void SwitchEffectsOff(Engine& engine) {
    for (VehicleEffects* fx : engine.FindObjectsOfType<VehicleEffects>()) {
        fx->SetEnabled(false);
        if (GameObject* o = fx->gameObject().Find("Effects")) o->SetActive(false);
    }
}

// Turns off every object of each comma-separated name ("Scenery,Ground"), to see what a part of the
// world costs by its absence.
void HideObjects(Engine& engine, const std::string& names) {
    size_t from = 0;
    while (from <= names.size()) {
        const size_t to = std::min(names.find(',', from), names.size());
        const std::string name = names.substr(from, to - from);
        for (MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>())
            for (GameObject* o = &mr->gameObject(); o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
                if (o->name == name) mr->gameObject().SetActive(false);
        from = to + 1;
    }
}

// Where the triangles of the world are: per kind of made mesh (the ground, the water, each kind of
// scenery, the road, the bus), the objects and triangles in the scene, those the camera's view
// holds and, of those, the ones nearer than the fog's opaque distance.
void PrintBreakdown(Engine& engine) {
    Camera* cam = Camera::Main();
    if (!cam) return;
    const glm::mat4 vp = cam->Projection(1280.0f / 720.0f) * cam->View();
    const glm::vec3 eye = cam->transform().position();
    float fog = 0.0f;
    for (SkyMaterial* sky : engine.FindObjectsOfType<SkyMaterial>())
        if (sky->isActiveAndEnabled()) fog = sky->fogDensity;
    const float fogReach = fog > 0.0f ? 2.146f / fog : 1e9f;  // 99 % fog
    struct Row { int objects = 0, seen = 0; long tris = 0, seenTris = 0, nearTris = 0; };
    std::map<std::string, Row> rows;
    for (MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>()) {
        if (!mr->isActiveAndEnabled() || !MeshLibrary::IsMadeName(mr->mesh)) continue;
        const MeshLibrary::Entry* e = engine.meshes().Find(mr->mesh);
        if (!e) continue;
        std::string key = mr->mesh;
        if (key.ends_with("/far")) key = key.substr(0, key.size() - 4).substr(0, key.rfind('/', key.size() - 5)) + " far";
        else if (key.rfind("scenery/", 0) == 0) key = key.substr(0, key.rfind('/'));
        else if (key.find("/ground/") != std::string::npos) key = "ground";
        else if (key.rfind("bus/", 0) == 0) key = "bus";
        const glm::mat4 m = mr->transform().WorldMatrix();
        const glm::vec3 c = glm::vec3(m * glm::vec4((e->boundsMin + e->boundsMax) * 0.5f, 1.0f));
        const float r = 0.5f * glm::length(e->boundsMax - e->boundsMin) * glm::length(glm::vec3(m[0]));
        bool in = true;
        const glm::mat4 t = glm::transpose(vp);
        for (glm::vec4 pl : {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]}) {
            pl /= glm::length(glm::vec3(pl));
            if (glm::dot(glm::vec3(pl), c) + pl.w < -r) in = false;
        }
        const long tris = static_cast<long>(e->data.indices.size() / 3);
        Row& row = rows[key];
        ++row.objects;
        row.tris += tris;
        if (in) {
            ++row.seen;
            row.seenTris += tris;
            if (glm::length(c - eye) - r < fogReach) row.nearTris += tris;
        }
    }
    std::printf("  %-24s %8s %10s %8s %10s %10s   (fog %.4f, opaque beyond %.0f m)\n", "mesh", "objects", "triangles",
                "in view", "view tris", "near tris", fog, fogReach);
    for (const auto& [key, row] : rows)
        std::printf("  %-24s %8d %10ld %8d %10ld %10ld\n", key.c_str(), row.objects, row.tris, row.seen, row.seenTris,
                    row.nearTris);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 150;
    const int onlyQuality = argc > 2 && std::string(argv[2]) != "all" ? std::clamp(std::atoi(argv[2]), 0, 2) : -1;
    const std::string onlyScene = argc > 3 ? argv[3] : "";
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
    const float worldScale = argc > 5 ? (std::string(argv[5]) == "auto" ? 0.0f : static_cast<float>(std::atof(argv[5]))) : 1.0f;
    SetLogQuiet(true);

    // Up to speed on the straight, then the hand brake and full lock held through the frames.
    const std::string kSkid =
        ToLevel(3) + "autopilot off\nkey Up down\nwait 5\nkey Up up\nkey Space down\nkey Left down\nwait 0.3\n";
    std::vector<Case> cases = {
        {"home", ""},
        {"level1", ToLevel(1)},
        {"level1-nofx", ToLevel(1), false},
        {"level2", ToLevel(2)},
        {"level3", ToLevel(3)},
        {"level3+lights", ToLevel(3) + "press PlayUI.OnHeadlightsButtonClicked\nwait 0.2\n"},
        // From the driver's seat, with the rain on the windscreen and the wipers going.
        {"level3+cockpit", ToLevel(3) + "press PlayUI.OnChangeCameraButtonClicked\nwait 1.0\n"},
        {"level3+skid", kSkid},
        {"level3+skid-nofx", kSkid, false},
    };
    // Any other level by name ("level16"): the heaviest of each landscape is measured this way.
    if (onlyScene.starts_with("level") && onlyScene.find('+') == std::string::npos) {
        const int n = std::atoi(onlyScene.c_str() + 5);
        const bool listed = std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.name == onlyScene; });
        if (n >= 1 && n <= 20 && !listed) cases.push_back({onlyScene, ToLevel(n), true});
    }
    std::printf("%-14s %7s %9s %8s %8s %8s %7s %7s %7s %8s %8s %8s %12s %9s %8s\n", "scene", "quality", "median ms", "p99 ms", "max ms",
                "cpu ms", "submit", "draws", "meshes", "lit", "shadowed", "peak MB", "sky c/p/s", "fx p/skid", "world %");
    int over = 0;
    // Per case and quality, each run's median and p99, for the spread across runs.
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> spread;
    std::vector<std::string> spreadOrder;
    for (const Case& c : cases) {
        if (!onlyScene.empty() && onlyScene != c.name) continue;
        for (int run = 0; run < runs; ++run) {
        // A fresh data folder per case, with the levels open, so every case starts alike.
        const std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("skybus-bench-render-" + std::to_string(getpid()));
        std::filesystem::remove_all(data);
        {
        SessionOptions so;
        so.headless = false;
        so.dataDir = data;
        so.worldScale = worldScale;
        if (const char* shot = std::getenv("SKYBUS_BENCH_SHOT")) so.screenshotDir = shot;
        GameSession session(so);
        if (!session.ok()) {
            std::fprintf(stderr, "bench_render: %s\n", session.error().c_str());
            return 1;
        }
        Engine& engine = session.engine();
        for (int level = 2; level <= 20; ++level) engine.prefs().SetInt("Level" + std::to_string(level) + "IsLocked", 0);
        if (!session.Start("Loading")) {
            std::fprintf(stderr, "bench_render: the main menu does not load\n");
            return 1;
        }
        std::string failure;
        if (!session.RunScript("wait 0.5\npress LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\n"
                               "waitfor scene MainMenu 10\nwait 1\n" + c.script, 120, &failure)) {
            std::fprintf(stderr, "bench_render: %s: %s\n", c.name.c_str(), failure.c_str());
            return 1;
        }
        if (!c.effects) SwitchEffectsOff(engine);
        if (const char* hide = std::getenv("SKYBUS_BENCH_HIDE")) HideObjects(engine, hide);
        auto* gl = dynamic_cast<GlRenderer*>(engine.renderer());
        if (!gl) {
            std::fprintf(stderr, "bench_render: no GL renderer\n");
            return 1;
        }
        // SKYBUS_BENCH_NOEDGE=1: quality 1 without its edge filter, for what the filter costs.
        if (std::getenv("SKYBUS_BENCH_NOEDGE")) gl->edgeFilterOn = false;
        for (int q = 0; q <= 2; ++q) {
            if (onlyQuality >= 0 && q != onlyQuality) continue;
            engine.screen().SetQualityLevel(q);
            std::vector<double> ms, cpu, submit, drawnShare;
            int maxParticles = 0, maxSkid = 0;  // the most drawn in one frame
            for (int i = 0; i < frames + 20; ++i) {
                session.frontend().PumpEvents();
                const double c0 = CpuMs();
                const auto t0 = std::chrono::steady_clock::now();
                engine.Frame(session.fixedDt());
                const auto tf = std::chrono::steady_clock::now();
                glFinish();
                const auto t1 = std::chrono::steady_clock::now();
                const double c1 = CpuMs();
                session.frontend().Present();
                if (i < 20) continue;  // shaders built, targets made
                maxParticles = std::max(maxParticles, gl->stats().particles);
                drawnShare.push_back(100.0 * gl->stats().worldWidth / std::max(1, gl->viewportSize().x));
                maxSkid = std::max(maxSkid, gl->stats().skidSegments);
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                cpu.push_back(c1 - c0);
                submit.push_back(std::chrono::duration<double, std::milli>(tf - t0).count());
            }
            if (const char* dump = std::getenv("SKYBUS_BENCH_TIMES")) {
                // Every timed frame (ms, cpu ms, submit ms), for a look at where the slow ones fall.
                FILE* f = std::fopen((std::string(dump) + "/" + c.name + "-q" + std::to_string(q) + ".txt").c_str(), "w");
                for (size_t i = 0; f && i < ms.size(); ++i) std::fprintf(f, "%.2f %.2f %.2f\n", ms[i], cpu[i], submit[i]);
                if (f) std::fclose(f);
            }
            const auto& st = gl->stats();
            const double p99 = Percentile(ms, 0.99);
            const std::string key = c.name + " q" + std::to_string(q);
            if (!spread.count(key)) spreadOrder.push_back(key);
            spread[key].first.push_back(Percentile(ms, 0.5));
            spread[key].second.push_back(p99);
            if (p99 > 1000.0 / 60.0) ++over;
            const std::string skyCells = std::to_string(st.skyCovered) + "/" + std::to_string(st.skyPlain) + "/" +
                                         std::to_string(st.skySun);
            const std::string fx = std::to_string(maxParticles) + "/" + std::to_string(maxSkid);
            std::printf("%-14s %7d %9.2f %8.2f %8.2f %8.2f %7.2f %7d %7d %8d %8d %8.1f %12s %9s %8.0f\n", c.name.c_str(), q, Percentile(ms, 0.5),
                        p99, Percentile(ms, 1.0), Percentile(cpu, 0.5), Percentile(submit, 0.5), st.drawCalls,
                        st.meshInstances, st.spotLitMeshes, st.shadowReceivers, PeakMb(), skyCells.c_str(), fx.c_str(),
                        Percentile(drawnShare, 0.5));
            if (std::getenv("SKYBUS_BENCH_BREAKDOWN")) PrintBreakdown(engine);
            if (std::getenv("SKYBUS_BENCH_SHOT")) {
                session.frontend().Screenshot("bench-" + std::string(c.name) + "-q" + std::to_string(q) + ".png");
                session.Step(session.fixedDt());
            }
        }
        }
        std::filesystem::remove_all(data);
        }
    }
    if (runs > 1) {
        std::printf("\nover %d runs, min / median / max of each run's figure\n%-18s %26s %26s\n", runs, "scene",
                    "median ms", "p99 ms");
        for (const std::string& key : spreadOrder) {
            const auto& [med, p99] = spread[key];
            std::printf("%-18s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", key.c_str(), Percentile(med, 0.0),
                        Percentile(med, 0.5), Percentile(med, 1.0), Percentile(p99, 0.0), Percentile(p99, 0.5),
                        Percentile(p99, 1.0));
        }
    }
    std::printf("%d of the measured cases miss 60 fps at the 99th percentile (16.7 ms)\n", over);
    return 0;
}
