#pragma once
// A combo box whose drop-down shows its model's columns side by side, whole
// rows chosen, without a header (the device selectors, the pick lists over a
// dataset): SetColumnList makes the list once; FitColumnList, called right
// before the list opens, widens it to its columns however narrow the box is.
// Main thread only.
class QComboBox;

namespace flotar::chrome {

void SetColumnList(QComboBox *box);
void FitColumnList(QComboBox *box);

} // namespace flotar::chrome
