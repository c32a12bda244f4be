#include "engine/platform/PreferenceStore.h"

#include <map>
#include <variant>

namespace sky {
// Placeholder in-memory store until the SQLite store lands.
namespace {
std::map<const PreferenceStore*, std::map<std::string, std::variant<int, float, std::string>>> g_values;
}
PreferenceStore::PreferenceStore(const std::filesystem::path&) {}
PreferenceStore::~PreferenceStore() { g_values.erase(this); }
int PreferenceStore::GetInt(const std::string& k, int d) const {
    auto& m = g_values[this];
    auto it = m.find(k);
    return it != m.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : d;
}
float PreferenceStore::GetFloat(const std::string& k, float d) const {
    auto& m = g_values[this];
    auto it = m.find(k);
    return it != m.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : d;
}
std::string PreferenceStore::GetString(const std::string& k, const std::string& d) const {
    auto& m = g_values[this];
    auto it = m.find(k);
    return it != m.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : d;
}
void PreferenceStore::SetInt(const std::string& k, int v) { g_values[this][k] = v; }
void PreferenceStore::SetFloat(const std::string& k, float v) { g_values[this][k] = v; }
void PreferenceStore::SetString(const std::string& k, const std::string& v) { g_values[this][k] = v; }
bool PreferenceStore::HasKey(const std::string& k) const { return g_values[this].count(k) > 0; }
void PreferenceStore::DeleteKey(const std::string& k) { g_values[this].erase(k); }
bool PreferenceStore::Save() { return true; }
void PreferenceStore::Checkpoint() {}
}  // namespace sky
