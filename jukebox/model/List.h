// An ordered list of texts that is never shown: the playlist, the random pool, the folders and
// files of the library scan, the capture devices. Entries keep their order (no sorting) and are
// byte strings, so paths pass through unchanged.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kj {

class List {
public:
    int count() const { return int(items_.size()); }
    // The entry at `index`; the empty text for an index outside the list.
    const std::string& item(int index) const;
    // Adds at the end, or before `index` when that is within the list.
    void addItem(std::string text, int index = -1);
    void removeItem(int index);
    void clear();

    // All entries at once, for the procedures that work on the whole list (the playlist read, the
    // random pool). Replacing them clears the current entry.
    const std::vector<std::string>& items() const { return items_; }
    std::vector<std::string> takeItems();
    void setItems(std::vector<std::string> items);

    // The current entry, -1 for none. Assigning an entry of the list (even the current one)
    // announces it to the listener before the call returns; an index outside the list is ignored.
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // Sets the one listener and returns the one it replaces, for a listener that passes on.
    std::function<void(int index)> onCurrentChanged(std::function<void(int index)> changed) {
        return std::exchange(changed_, std::move(changed));
    }

private:
    std::vector<std::string> items_;
    int current_ = -1;
    std::function<void(int)> changed_;
};

} // namespace kj
