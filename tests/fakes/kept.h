#pragma once
// Objects kept until the process ends: detached worker threads may still use them after the test
// that made them is over. They stay reachable from one list, so a leak checker does not take them
// for lost memory.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace fakes {

template <class T, class... Args>
T& kept(Args&&... args) {
    static auto* mutex = new std::mutex();                          // never destroyed
    static auto* objects = new std::vector<std::shared_ptr<T>>();  // never destroyed
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    std::lock_guard<std::mutex> hold(*mutex);
    objects->push_back(object);
    return *object;
}

}  // namespace fakes
