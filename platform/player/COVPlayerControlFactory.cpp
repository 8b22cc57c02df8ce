/*
 * Hands out players through one process-wide factory, with default options where none are given.
 */
#include "RADavederuz/COVPlayerControlFactory.h"

#include "COVPlayerEngine.h"

COVPlayerControlFactory* COVPlayerControlFactory::GetPlayerControlFactory()
{
    static COVPlayerControlFactory factory;
    return &factory;
}

COVPlayerControl* COVPlayerControlFactory::CreatePlayerControl(const OVPlayerParam* param)
{
    return CreatePlayerControl(param, OVPlayerOptions());
}

COVPlayerControl* COVPlayerControlFactory::CreatePlayerControl(const OVPlayerParam* param,
                                                                const OVPlayerOptions& options)
{
    if (!param)
        return nullptr;
    // Nothing here keeps the pointer; deleting the player is left to whoever receives it.
    return new COVPlayerEngine(*param, options);
}
