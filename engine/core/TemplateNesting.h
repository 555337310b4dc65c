#pragma once
// Marks a template as being loaded while its file is built, so a template that uses itself
// (directly or through others) is refused instead of recursing until the stack runs out, and a
// chain of templates using templates stays shallow.
#include "engine/core/SceneError.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TemplateNesting {
public:
    static constexpr size_t kMaxDepth = 16;

    TemplateNesting(std::vector<std::string>& loading, std::string_view name, const std::string& file)
        : loading_(loading) {
        if (std::find(loading.begin(), loading.end(), name) != loading.end()) {
            std::string chain;
            for (const std::string& n : loading) chain += n + " -> ";
            throw SceneError(file + ": template " + std::string(name) + " uses itself (" + chain + std::string(name) +
                             ")");
        }
        if (loading.size() >= kMaxDepth)
            throw SceneError(file + ": templates nested more than " + std::to_string(kMaxDepth) + " deep");
        loading.emplace_back(name);
    }
    ~TemplateNesting() { loading_.pop_back(); }
    TemplateNesting(const TemplateNesting&) = delete;
    TemplateNesting& operator=(const TemplateNesting&) = delete;

private:
    std::vector<std::string>& loading_;
};

}  // namespace engine
