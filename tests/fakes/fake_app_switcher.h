#pragma once
// A scripted application switcher: hands out the given lists in turn (the last one repeats),
// answers switches as scripted (the default answer when the script is used up), and journals
// every call.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app_switcher.h"

namespace fakes {

class FakeAppSwitcher : public AppSwitcher {
public:
    explicit FakeAppSwitcher(engine::NamedKey modifier = engine::NamedKey::Alt) : modifier_(modifier) {}

    std::vector<std::string> get_recent_apps(int max_apps = 5) override {
        std::lock_guard<std::mutex> hold(mutex_);
        journal_.push_back("get_recent_apps(" + std::to_string(max_apps) + ")");
        if (lists_.empty()) return {};
        std::vector<std::string> list = lists_.front();
        if (lists_.size() > 1) lists_.pop_front();
        return list;
    }
    bool switch_to_app(const std::string& app_name) override {
        std::lock_guard<std::mutex> hold(mutex_);
        journal_.push_back("switch_to_app(" + app_name + ")");
        switched_.push_back(app_name);
        if (results_.empty()) return default_result_;
        const bool r = results_.front();
        results_.pop_front();
        return r;
    }
    engine::NamedKey get_modifier_key() override {
        std::lock_guard<std::mutex> hold(mutex_);
        journal_.push_back("get_modifier_key()");
        return modifier_;
    }

    // Lists handed out in turn; the last one keeps being handed out.
    void script_lists(std::vector<std::vector<std::string>> lists) {
        std::lock_guard<std::mutex> hold(mutex_);
        lists_.assign(lists.begin(), lists.end());
    }
    void script_results(std::vector<bool> results, bool default_result = true) {
        std::lock_guard<std::mutex> hold(mutex_);
        results_.assign(results.begin(), results.end());
        default_result_ = default_result;
    }
    std::vector<std::string> journal() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return journal_;
    }
    std::vector<std::string> switched() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return switched_;
    }

private:
    mutable std::mutex mutex_;
    engine::NamedKey modifier_;
    std::deque<std::vector<std::string>> lists_;
    std::deque<bool> results_;
    bool default_result_ = true;
    std::vector<std::string> journal_;
    std::vector<std::string> switched_;
};

}  // namespace fakes
