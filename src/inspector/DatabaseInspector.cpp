#include "DatabaseInspector.h"

TScanResult TDatabaseInspector::Open(const std::string& fileName, TBvMultiStringHolder& temp,
                                     TPlaylistLists& uids, const TReaderContext& context,
                                     bool withReport) {
    // The outputs are cleared first, so a file that cannot be read leaves none
    // of the previous card's tracks behind.
    reader_.Scan({}, temp, uids, context, false);
    Caption += " " + fileName;
    TScanResult result = ScanDatabaseFile(fileName, reader_, temp, uids, context, withReport);
    if (withReport)
        Report = result.Report;
    SizeLabel = std::to_string(static_cast<uint32_t>(result.Size));
    return result;
}

TScanResult TDatabaseInspector::OpenPhoneDB(const std::string& phoneDBPath,
                                            TBvMultiStringHolder& temp, TPlaylistLists& uids,
                                            const TReaderContext& context, bool withReport) {
    OpenDialogFileName = phoneDBPath;
    return Open(phoneDBPath, temp, uids, context, withReport);
}
