// Injected into the program's page before its first script (automation builds only, through
// VCC_AUTOMATION_PAGE_SCRIPT): a stand-in for the React developer-tools hook, through which
// React reports every commit, so the benchmark can count them. Counting is off until the
// benchmark sets window.__answerBench.onCommit.
(() => {
  const bench = { onCommit: null };
  window.__answerBench = bench;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject(renderer) {
      this.renderers.set(1, renderer);
      return 1;
    },
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot() {
      bench.onCommit?.();
    },
  };
})();
