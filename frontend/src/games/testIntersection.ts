// Test support: an IntersectionObserver under the test's control.
interface FakeObserver {
  callback: IntersectionObserverCallback;
  elements: Element[];
}

/** Installs the fake for each test of the file; `show(element)` reports it in view to its observers. */
export function installFakeIntersection() {
  const observers: FakeObserver[] = [];
  beforeEach(() => {
    observers.length = 0;
    vi.stubGlobal(
      'IntersectionObserver',
      class implements FakeObserver {
        elements: Element[] = [];
        constructor(public callback: IntersectionObserverCallback) {
          observers.push(this);
        }
        observe(element: Element) {
          this.elements.push(element);
        }
        disconnect() {
          const index = observers.indexOf(this);
          if (index >= 0) observers.splice(index, 1);
        }
      },
    );
  });
  afterEach(() => vi.unstubAllGlobals());
  return {
    show(element: Element) {
      for (const observer of observers.filter((o) => o.elements.includes(element))) {
        observer.callback([{ isIntersecting: true, target: element } as IntersectionObserverEntry], observer as never);
      }
    },
    observed: (element: Element) => observers.some((o) => o.elements.includes(element)),
  };
}
