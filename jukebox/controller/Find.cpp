// Finding a song: the search line, browse by artist and album, the letter grid. The finder's
// list replaces the page of cards while it is open; closing it shows the library's page as it
// was. Every rule of the lists is the finder's (search/Finder.h); here keys become its verbs.
#include "jukebox/browser/cards/SongCard.h"
#include "jukebox/controller/Controller.h"
#include "jukebox/venue/Venue.h"

namespace kj {
namespace {

using browser::Command;
using search::LetterGrid;

constexpr int kBackspace = 8, kSpace = 32, kRowDigit0 = 48, kPadDigit0 = 96, kLetterA = 65;

// The character a key types: a letter (lower case), a digit, a space; backspace as '\b'.
char TypedBy(int virtualKey) {
    if (virtualKey >= kLetterA && virtualKey < kLetterA + 26)
        return char('a' + (virtualKey - kLetterA));
    if (virtualKey >= kRowDigit0 && virtualKey <= kRowDigit0 + 9)
        return char('0' + (virtualKey - kRowDigit0));
    if (virtualKey >= kPadDigit0 && virtualKey <= kPadDigit0 + 9)
        return char('0' + (virtualKey - kPadDigit0));
    if (virtualKey == kSpace)
        return ' ';
    if (virtualKey == kBackspace)
        return '\b';
    return '\0';
}

std::string Joined(const std::string& a, const std::string& b) {
    return a + "  >  " + b;
}

} // namespace

// Keys that steer whatever shows (escape, enter, the arrows and page keys, search, browse, back)
// keep their command; any other letter, digit or space types.
bool Controller::TypeKey(int virtualKey) {
    if (!finder_.Open() || !Searched())
        return false;
    const char c = TypedBy(virtualKey);
    if (c == '\0')
        return false;
    switch (model_.CommandOf(virtualKey).command) {
    case Command::Escape:
    case Command::Enter:
    case Command::Up:
    case Command::Down:
    case Command::Left:
    case Command::Right:
    case Command::PrevPage:
    case Command::NextPage:
    case Command::Search:
    case Command::Browse:
        return false;
    case Command::Back:
        if (c != '\b' || finder_.typed().empty())
            return false;
        break;
    default:
        break;
    }
    if (finder_.level() == search::Level::Artists) {
        if (c == '\b' || c == ' ' || !finder_.JumpToLetter(c))
            return c != '\b';
        ShowFinderPage();
        return true;
    }
    if (finder_.level() != search::Level::Search)
        return false;
    keyboardSeen_ = true; // a keyboard is at hand: the grid goes
    if (gridShown_) {
        gridShown_ = false;
        ShowGrid();
    }
    if (c == '\b') {
        if (finder_.typed().empty())
            return false;
        finder_.Erase(*Searched(), entries_);
    } else {
        finder_.Type(c, *Searched(), entries_);
    }
    ShowFinderPage();
    ShowFinderLine();
    return true;
}

bool Controller::RunOnFinder(const browser::KeyCommand& key) {
    switch (key.command) {
    case Command::Search:
        if (finder_.level() == search::Level::Search)
            CloseFinder();
        else if (finder_.level() == search::Level::Artists && Searched()) {
            // Browse's artists: the grid picks the letter to jump to.
            grid_.Reset();
            gridShown_ = true;
            ShowGrid();
        } else
            OpenFinder(false);
        return true;
    case Command::Browse:
        if (finder_.Browsing())
            CloseFinder();
        else
            OpenFinder(true);
        return true;
    case Command::Back:
        if (!finder_.Open())
            return false;
        if (gridShown_ && finder_.level() == search::Level::Artists) {
            gridShown_ = false;
            ShowGrid();
            return true;
        }
        finder_.Back(*Searched());
        if (!finder_.Open()) {
            CloseFinder();
            return true;
        }
        ShowFinderPage();
        ShowFinderLine();
        return true;
    default:
        break;
    }
    if (!finder_.Open())
        return false;
    switch (key.command) {
    case Command::Escape:
        CloseFinder();
        return true;
    case Command::Up:
    case Command::Down:
    case Command::Left:
    case Command::Right:
        view_.ShowFrame();
        if (gridShown_) {
            grid_.Move(key.command);
            ShowGrid();
            return true;
        }
        [[fallthrough]];
    case Command::PrevPage:
    case Command::NextPage:
        // With the hints a page key leaves the grid for the results, as done does.
        if (gridShown_ && settings_.letterGridHints && finder_.level() == search::Level::Search) {
            view_.ShowFrame();
            ChooseOnGrid(LetterGrid::kDone);
            return true;
        }
        finder_.Move(key.command, *Searched(), entries_);
        ShowFinderPage();
        return true;
    case Command::Enter:
        if (!gridShown_)
            return false; // the card plays, as on the library's page
        view_.ShowFrame();
        ChooseOnGrid(grid_.Chosen());
        return true;
    default:
        return false;
    }
}

void Controller::OpenFinder(bool browse) {
    if (!Searched()) {
        ShowStatus("Search needs the library index (Index=1)", StatusFor::Moment);
        return;
    }
    if (!finder_.Open())
        libraryCard_ = model_.CurrentCard;
    entries_.Update(model_.PlayList1.items());
    gridShown_ = false;
    grid_.Reset();
    if (browse) {
        finder_.StartBrowse(*Searched());
    } else {
        finder_.StartSearch();
        gridShown_ = !keyboardSeen_;
        LightGrid();
    }
    ShowGrid();
    ShowFinderPage();
    ShowFinderLine();
}

// The library's page comes back as it was, its card selected.
void Controller::CloseFinder() {
    finder_.Close();
    gridShown_ = false;
    ShowGrid();
    view_.ShowSearchLine({});
    model_.CurrentCard = libraryCard_;
    RebuildPage();
}

// A result card shows its song's number in the playlist, with its place in the queue.
void Controller::ShowFinderPage() {
    for (int i = 0; i < kCardCount; ++i) {
        browser::CardText card;
        if (const search::Item* item = finder_.ItemOn(i)) {
            card.title = QString::fromStdString(item->title);
            card.artist = QString::fromStdString(item->artist);
            if (item->entry)
                card.number = QString::fromStdString(
                    venue::NumberWithPlace(browser::NumberText(*item->entry).toStdString(),
                                           model_.venue.Queue().PlaceOf(*item->entry)));
        }
        model_.Cards[std::size_t(i)] = card;
        view_.ShowCard(i, card);
    }
    model_.CurrentCard = finder_.page().card;
    view_.ShowSelection(model_.CurrentCard);
}

void Controller::ShowFinderLine() {
    switch (finder_.level()) {
    case search::Level::Library:
        view_.ShowSearchLine({});
        return;
    case search::Level::Search:
        view_.ShowSearchLine("Search: " + finder_.typed() + "_");
        return;
    case search::Level::Artists:
        view_.ShowSearchLine("Artists");
        return;
    case search::Level::Albums:
        view_.ShowSearchLine(Joined("Artists", finder_.artist()));
        return;
    case search::Level::Songs:
        view_.ShowSearchLine(Joined(Joined("Artists", finder_.artist()), finder_.album()));
        return;
    }
}

void Controller::TouchGrid(int place) {
    if (!gridShown_)
        return;
    const char key = grid_.Touch(place);
    if (key == '\0')
        return;
    ShowGrid();
    ChooseOnGrid(key);
}

// In the search a key types; among browse's artists a letter jumps and the grid goes.
void Controller::ChooseOnGrid(char key) {
    if (key == LetterGrid::kDone ||
        (finder_.level() == search::Level::Artists && key != LetterGrid::kDelete)) {
        gridShown_ = false;
        ShowGrid();
        if (finder_.level() == search::Level::Artists && key != LetterGrid::kDone &&
            finder_.JumpToLetter(key))
            ShowFinderPage();
        return;
    }
    if (finder_.level() != search::Level::Search)
        return;
    if (key == LetterGrid::kDelete)
        finder_.Erase(*Searched(), entries_);
    else
        finder_.Type(key, *Searched(), entries_);
    LightGrid();
    ShowGrid();
    ShowFinderPage();
    ShowFinderLine();
}

void Controller::ShowGrid() {
    view_.ShowLetterGrid(gridShown_ ? grid_.cursor() : -1, grid_.Dimmed());
}

void Controller::LightGrid() {
    if (!gridShown_ || !settings_.letterGridHints || finder_.level() != search::Level::Search)
        return;
    grid_.Light(Searched()->NextLetters(finder_.typed()));
    grid_.Point(search::LikeliestNext(finder_.items(), finder_.typed()));
}

void Controller::ShowTypedNumber() {
    if (!settings_.showTypedNumber)
        return;
    if (model_.IsSearching)
        ShowStatus("Song number: " + model_.JumpString.text());
    else if (status_.starts_with("Song number"))
        ShowStatus({});
}

} // namespace kj
