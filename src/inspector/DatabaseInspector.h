// The inspector's state without its window: the caption that grows by every
// opened path, the report text, the size label, and the file name its open
// dialog starts with.
#pragma once

#include "DatabaseFile.h"
#include "DatabaseReader.h"

#include <string>

class TDatabaseInspector {
public:
    // Opens the file read-only, scans it piece by piece as it reads it and keeps
    // the report; raises EInOutError when the file cannot be read, leaving the
    // outputs cleared and the previous report shown.
    // `temp` is the reader's table (MakeTempStringHolder), `uids` its key lists.
    // Without `withReport` no report is made and the previous one stays.
    TScanResult Open(const std::string& fileName, TBvMultiStringHolder& temp, TPlaylistLists& uids,
                     const TReaderContext& context, bool withReport = true);
    // Opens the phone's database without asking, its path kept for the open dialog.
    TScanResult OpenPhoneDB(const std::string& phoneDBPath, TBvMultiStringHolder& temp,
                            TPlaylistLists& uids, const TReaderContext& context,
                            bool withReport = true);

    std::string Caption = "BD decoder";
    std::string Report;
    std::string SizeLabel = "0";
    std::string OpenDialogFileName;

private:
    TDatabaseReader reader_;
};
