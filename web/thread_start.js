// Threads started from the game's worker. The library's own start waits
// there until the browser's main thread has taken the request, which costs
// the frame that starts a planet's builders a few milliseconds whenever the
// main thread is busy with a display frame. Here the request goes to the main
// thread as a message, as the library sends it for threads that take a
// canvas along, and the thread starts as soon as the main thread is free;
// a thread may be joined before it has started.
mergeInto(LibraryManager.library, {
  __pthread_create_js__deps: ['$spawnThread'],
  __pthread_create_js__sig: 'iiiii',
  __pthread_create_js: function(pthread_ptr, attr, start_routine, arg) {
    var threadParams = {startRoutine: start_routine, pthread_ptr: pthread_ptr, arg: arg, transferList: []};
    if (ENVIRONMENT_IS_PTHREAD) {
      threadParams.cmd = 'spawnThread';
      postMessage(threadParams);
      return 0;
    }
    return spawnThread(threadParams);
  },
});
