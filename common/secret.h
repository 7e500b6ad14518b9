// A text that must not outlive its use: the calendar password. The bytes are
// wiped when the value is replaced or released, and it is never printed.
#pragma once

#include <string>

namespace tavrin {

void secureWipe(void* data, size_t size);

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string text) : text_(std::move(text)) {}
    Secret(const Secret& other) : text_(other.text_) {}
    Secret& operator=(const Secret& other) {
        if (this != &other) { clear(); text_ = other.text_; }
        return *this;
    }
    Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.clear(); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) { clear(); text_ = std::move(other.text_); other.clear(); }
        return *this;
    }
    ~Secret() { clear(); }

    void assign(const std::string& text) { clear(); text_ = text; }
    void clear() {
        if (!text_.empty()) secureWipe(&text_[0], text_.size());
        secureWipe(&text_[0], text_.capacity());
        text_.clear();
    }
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }
    size_t size() const { return text_.size(); }
    friend bool operator==(const Secret& a, const Secret& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};

}  // namespace tavrin
