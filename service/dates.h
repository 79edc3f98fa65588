#pragma once
// Date-time texts as statements carry them, to the stored day counts.
#include <QString>
#include <optional>

namespace flotar::service {

// Day-first "D.M.YY", "DD.MM.YYYY", "DD.MM.YYYY hh:mm[:ss]" (two-digit years
// 00-49 are 20xx), or ISO "YYYY-MM-DD[ hh:mm[:ss]]"; blanks around allowed.
// The day count since 30.12.1899, or nothing when the text is no date.
std::optional<double> parseClientDateTime(const QString &text);

// Day count -> "DD.MM.YYYY hh:mm:ss" (for logs and messages).
QString dayCountText(double days);

} // namespace flotar::service
