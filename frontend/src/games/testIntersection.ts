// Test support: an IntersectionObserver under the test's control.
interface FakeObserver {
  callback: IntersectionObserverCallback;
  elements: Element[];
}

/** Installs the fake for each test of the file; `show(element)` reports it in view to its observers. */
export function installFakeIntersection() {
  const observers: FakeObserver[] = [];
  // Elements reported in view as soon as they are observed, as a real observer reports an
  // element that is already visible.
  let inView: (element: Element) => boolean = () => false;
  beforeEach(() => {
    observers.length = 0;
    inView = () => false;
    vi.stubGlobal(
      'IntersectionObserver',
      class implements FakeObserver {
        elements: Element[] = [];
        constructor(public callback: IntersectionObserverCallback) {
          observers.push(this);
        }
        observe(element: Element) {
          this.elements.push(element);
          if (inView(element)) {
            setTimeout(() => {
              if (observers.includes(this)) this.callback([{ isIntersecting: true, target: element } as IntersectionObserverEntry], this as never);
            });
          }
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
    /** From now on, elements for which `test` holds are in view whenever they are observed. */
    keepInView(test: (element: Element) => boolean) {
      inView = test;
    },
  };
}
