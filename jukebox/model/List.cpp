/*
 * Keeps the entries and the current index in step: inserting or removing before the current entry
 * shifts the index, and removing that entry or replacing the whole list clears it. Only
 * setCurrentIndex calls the listener.
 */
#include "jukebox/model/List.h"

#include <utility>

namespace kj {

const std::string& List::item(int index) const {
    // A shared empty string, so the reference returned for a bad index stays valid.
    static const std::string none;
    return index >= 0 && index < count() ? items_[std::size_t(index)] : none;
}

void List::addItem(std::string text, int index) {
    if (index < 0 || index > count()) {
        items_.push_back(std::move(text));
        return;
    }
    items_.insert(items_.begin() + index, std::move(text));
    // Example: current 3, insert at 2 gives current 4, still the same entry.
    if (current_ >= index)
        ++current_;
}

void List::removeItem(int index) {
    if (index < 0 || index >= count())
        return;
    items_.erase(items_.begin() + index);
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
}

void List::clear() {
    items_.clear();
    current_ = -1;
}

std::vector<std::string> List::takeItems() {
    current_ = -1;
    return std::exchange(items_, {});
}

void List::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    current_ = -1;
}

void List::setCurrentIndex(int index) {
    if (index < -1 || index >= count())
        return;
    current_ = index;
    if (changed_)
        changed_(index);
}

} // namespace kj
