#pragma once
// The user's preferences, kept between runs in preferences.json in the data folder.
#include <nlohmann/json.hpp>

namespace storage_manager {

// The stored record; an empty record when there is none or it cannot be read.
nlohmann::ordered_json load_preferences();
// Merges preferences into the stored record and replaces the file atomically; throws on failure
// (the file then keeps its previous content).
void save_preferences(const nlohmann::ordered_json& preferences);
bool is_onboarding_complete();
void set_onboarding_complete();

}  // namespace storage_manager
