/*
 * Scans every row without stopping early, so among rows with the same path the last one's index is
 * returned; -1 when none matches.
 */
#include "media/SourceList.h"

int FindLastRowByPath(const ISourceList& list, const std::string& path) {
    const std::string wanted = UpperAscii(path);
    int found = -1;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (UpperAscii(list.Cell(row, colFileName)) == wanted) found = row;
    }
    return found;
}
