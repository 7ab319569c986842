#pragma once

#include <QString>

#include <functional>

// Hands a link to the operating system's browser. Tests swap the opener so no
// browser starts; the previous opener comes back when the swap ends.
namespace ui::open_link {

void open(const QString& url);
// The rule of every link inside the game's own texts (credits, update banner):
// only a value that begins with "http" is handed on. True when it was.
bool open_web_link(const QString& value);

class OpenerSwap {
public:
    explicit OpenerSwap(std::function<void(const QString&)> opener);
    ~OpenerSwap();
    OpenerSwap(const OpenerSwap&) = delete;
    OpenerSwap& operator=(const OpenerSwap&) = delete;

private:
    std::function<void(const QString&)> _previous;
};

}  // namespace ui::open_link
