/*
 * Opens the sound module through one HelperModule shared by all callers and passes tones to its
 * kit.
 */
#include "devices/SoundKit.h"

#include "common/HelperModule.h"

namespace Sound {

Kit *kit(QString *error)
{
    static HelperModule module(moduleName, factoryName, "声音");
    return static_cast<Kit *>(module.object(error));
}

bool playTone(int hz, int ms)
{
    Kit *loaded = kit();
    return loaded && loaded->playTone(hz, ms);
}

} // namespace Sound
