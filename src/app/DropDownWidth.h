#pragma once

class QComboBox;

// Keeps a drop-down list's open list at least as wide as its widest item, whatever the width
// of the box itself, as its items change.
void FitDropDownToItems(QComboBox& box);
