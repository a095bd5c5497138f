// SoundSettings: the player's sound choice, remembered between sessions in a small file of its own
// beside the save, Persistent/settings.json ({"muted": false}). It is not part of the save record,
// whose format other tools read.
//
// A missing file means the defaults. A file that cannot be read or has a wrong field is reported in
// the log (file, field, what was expected) and the defaults apply; the file stays as it is until
// the player changes the setting.
#pragma once

#include <string>

struct SoundSettings {
    bool muted = false;

    static std::string Path();
    static SoundSettings Load();
    // Written crash-safely: after a crash the file holds the old or the new choice.
    void Save() const;
};
