#pragma once
// How far a slideshow decodes its pictures ahead, and on how many workers.
// The preview shares the cores with the player and the windows: a third of
// them, for what starts within the next two seconds. An export is paced by
// its encoder: the decodes take the cores the encoder leaves, and a number of
// coming slides are kept made, so that a run of short slides (continuous
// cross-fades) never waits for a decode, however fast the encoder goes.

struct LVAheadPlan {
    int workers = 2;  // decode threads
    int pictures = 0; // coming slides made ahead beside the two seconds
};

// frameWidth x frameHeight: the frames rendered; cores: the machine's.
LVAheadPlan LVAheadPlanFor(bool exporting, int frameWidth, int frameHeight, int cores);
