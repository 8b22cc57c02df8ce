#pragma once
// Kinds, origins and reserved IDs of the document model.

enum LVResourceType {
    LV_RESOURCE_PICTURE = 0,
    LV_RESOURCE_MUSIC = 1,
    LV_RESOURCE_EFFECT = 3,
    LV_RESOURCE_COLOR = 4,
};

enum LVState {
    LV_STATE_FIXED = 0,     // built-in samples and categories
    LV_STATE_USER = 1,      // copied into the resource folder; the only state stored
    LV_STATE_TEMPORARY = 2, // rebuilt at every start (albums, playlists, transitions)
    LV_STATE_HIDDEN = 3,    // the black picture
};

enum LVTrackType { LV_TRACK_VIDEO = 0, LV_TRACK_AUDIO = 1 };

constexpr const char* LV_BLACK_ID = "black_id";
constexpr const char* LV_HIDDEN_CATEGORY_ID = "HIDECATEGORY_ID";
constexpr const char* LV_COLOR_RESOURCE_ID = "lv_color_resource_id";
constexpr const char* LV_EMPTY_EFFECT_ID = "empty effect";
