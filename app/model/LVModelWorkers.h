#pragma once
// Called once on the main thread when the application quits, after its
// windows are gone and before the codecs and the application object go:
// stops the thumbnail service's workers, the pictures decoded ahead and the
// watcher of songs' measures (queued work dropped, running work waited for),
// so no worker outlives what it uses (image plugins, decoders).
void LVStopModelWorkers();
