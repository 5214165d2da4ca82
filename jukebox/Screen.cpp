/*
 * Builds each per-card array in place. MakeArray expands an index sequence into one make(i) call
 * per card, so each Shape or Label gets its base name with the index appended, such as
 * "SongCard0", "SongCard1" and so on.
 */
#include "jukebox/Screen.h"

#include <utility>

namespace kj {
namespace {

template <class T, std::size_t... I, class Make>
std::array<T, sizeof...(I)> MakeArray(std::index_sequence<I...>, Make make) {
    return {{make(int(I))...}};
}

} // namespace

std::array<Shape, kCardCount> Screen::Shapes(QWidget* window, const char* name, Shape::Kind kind) {
    return MakeArray<Shape>(std::make_index_sequence<kCardCount>(), [&](int i) {
        return Shape(window, QString("%1%2").arg(name).arg(i), kind);
    });
}

std::array<Label, kCardCount> Screen::Labels(QWidget* window, const char* name) {
    return MakeArray<Label>(std::make_index_sequence<kCardCount>(),
                            [&](int i) { return Label(window, QString("%1%2").arg(name).arg(i)); });
}

} // namespace kj
