/*
 * Reads an INI file through QSettings into key and value entries, with keys in QSettings'
 * group/key form. A file QSettings cannot parse becomes a single problem line.
 */
#include "settings_file.h"

#include <QSettings>
#include <QStringList>

namespace tazel {

std::optional<Setting_Entries> Read_Settings_File(const std::filesystem::path& path,
                                                  std::vector<std::string>& problems) {
    std::error_code error;
    // A missing path, or one whose existence cannot be checked, counts as no file: nullopt, and no
    // feed starts.
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    QSettings file(QString::fromStdString(path.string()), QSettings::IniFormat);
    Setting_Entries entries;
    if (file.status() != QSettings::NoError) {
        problems.push_back(path.filename().string() +
                           ": cannot be read as an INI file; every feed stays off");
        // Empty entries rather than nullopt, so the caller goes on with defaults while the problem
        // line is reported.
        return entries;
    }
    for (const QString& key : file.allKeys()) {
        const QVariant value = file.value(key);
        // QSettings reads a value with commas as a list; the settings never mean one.
        const QString text = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(",")
                                 : value.toString();
        entries.emplace_back(key.toStdString(), text.toStdString());
    }
    return entries;
}

} // namespace tazel
