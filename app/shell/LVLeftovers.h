#pragma once
// At start: removes what killed runs of the program left behind (private
// temporary folders with their DVD and ISO work, DVD staging folders,
// temporary files of saves, exports and images) from the shared temporary
// folder and from every folder the program writes into: the default output
// folder, the output folders last chosen for videos, DVD folders and ISO
// images, the resource folder, the menu designer's music folder, the folders
// of the recent projects and the thumbnail cache. Only what the program can prove it made goes (see
// COVFileManager::RemoveLeftovers): a folder a user named like ours stays
// wherever it is; a folder that cannot be listed is logged and skipped.
// Returns how many went.
int LVRemoveLeftoversAtStart();
