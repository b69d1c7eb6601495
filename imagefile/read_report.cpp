/*
 * Turns a ReadReport into one line: the reason alone when unrecognised, otherwise the container
 * name and any reason.
 */
#include "imagefile/read_report.h"

std::string DescribeReadReport(const ReadReport& report)
{
    if (!report.recognised) {
        return report.reason.empty() ? std::string("no known container signature") : report.reason;
    }
    std::string text = ImageFileFormatName(report.container);
    if (!report.reason.empty()) {
        text += ": ";
        text += report.reason;
    }
    return text;
}
