#include "gameplay/LevelScaling.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Collider2D.h"

namespace sky {

void LevelScaling::Reflect(TypeBuilder<LevelScaling>& t) { t.Field("ScaleValue", &LevelScaling::ScaleValue); }

namespace {
// ScaleEffect belongs to the menus, a layer this one does not link, so its field is reached
// through the component registry like a scene file would set it.
struct NoPaths : LoadContext {
    std::string name = "LevelScaling";
    void DeferObject(const std::string&, std::function<void(GameObject&)>) override {}
    const std::string& fileName() const override { return name; }
};
}  // namespace

void LevelScaling::OnTriggerEnter2D(Collider2D& other) {
    for (auto& c : other.gameObject().components()) {
        if (c->TypeName() != "ScaleEffect") continue;
        const TypeInfo* info = ComponentRegistry::Global().Find("ScaleEffect");
        const FieldInfo* field = info ? info->FindField("LerpValue") : nullptr;
        if (!field) return;
        NoPaths ctx;
        field->load(*c, Json(ScaleValue), ctx);
        return;
    }
}

}  // namespace sky
