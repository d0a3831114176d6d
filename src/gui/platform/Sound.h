#pragma once

// Starts the completion chime (":/sounds/Chimes.wav") and returns at once. A missing or
// unplayable sound, or no audio device, means silence: no message, no wait.
void PlayChime();
