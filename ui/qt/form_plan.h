// How the items of a DialogRequest read as a form: which texts head a group
// or name the field or value after them, which controls share a line, which
// buttons stay among the controls and which end the dialog from the bottom
// row. Controllers list items as their dialog resources do; this turns that
// order into lines a person reads, without the controllers knowing.
#pragma once

#include <cstddef>
#include <vector>

#include "ui/dialog.h"

namespace kst::ui::qt {

struct FormLine {
  enum class Kind {
    kItem,         // one control on a line of its own
    kHeading,      // a short title over the radios, checks or choices under it
    kLabelled,     // a short text and the field, drop-down list or value it names
    kOption,       // a radio or check with the drop-down lists and closing words of its sentence
    kButtons,      // buttons that belong to the controls around them, right-aligned
    kButtonNote,   // a button and the text that explains it
    kCheckedList,  // a table and the checks of its rows, one per row
  };
  Kind kind = Kind::kItem;
  std::vector<size_t> items;  // indexes into the request's items, in order
};

struct FormPlan {
  std::vector<FormLine> lines;
  std::vector<size_t> bottom_buttons;  // the row that ends the dialog
  std::vector<size_t> status_panes;    // texts of the status bar
};

// Texts with these ids are the panes of a frame's status bar.
inline constexpr int kFirstStatusPane = 59392;
inline constexpr int kLastStatusPane = kFirstStatusPane + 15;

FormPlan PlanForm(const DialogRequest& request);

}  // namespace kst::ui::qt
