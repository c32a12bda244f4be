#pragma once
#include <map>
#include <string>

namespace sky::ads {

// What one load asks for. Built fresh for each load; the extras are free-form text pairs
// (the consent extra "npa" = "1" asks for non-personalised adverts).
class AdRequest {
public:
    class Builder {
    public:
        // A key given twice keeps the later value.
        Builder& AddExtra(std::string key, std::string value);
        AdRequest Build() const;

    private:
        std::map<std::string, std::string> extras_;
    };

    AdRequest() = default;
    const std::map<std::string, std::string>& extras() const { return extras_; }
    // "{key=value, key=value}", keys sorted; "{}" without extras.
    std::string ExtrasText() const;

private:
    std::map<std::string, std::string> extras_;
};

}  // namespace sky::ads
