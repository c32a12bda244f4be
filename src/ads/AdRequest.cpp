/*
 * Gathers key and value pairs in a builder that stays usable after Build, since each request gets
 * its own copy.
 */
#include "ads/AdRequest.h"

namespace sky::ads {

AdRequest::Builder& AdRequest::Builder::AddExtra(std::string key, std::string value) {
    extras_[std::move(key)] = std::move(value);
    return *this;
}

AdRequest AdRequest::Builder::Build() const {
    AdRequest r;
    r.extras_ = extras_;
    return r;
}

std::string AdRequest::ExtrasText() const {
    std::string out = "{";
    for (auto& [k, v] : extras_) {
        // A length of 1 is the opening brace alone, so the first pair gets no comma.
        if (out.size() > 1) out += ", ";
        out += k;
        out += '=';
        out += v;
    }
    out += '}';
    return out;
}

}  // namespace sky::ads
