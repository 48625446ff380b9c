import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { getJobStream, postJobStream } from './jobStream';

const { bridge } = setupAppTest();

const data = (value: unknown) => ({ data: typeof value === 'string' ? value : JSON.stringify(value) });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('openJobStream', () => {
  it('listens to all three events before asking the host to relay', async () => {
    useAppStore.setState({ token: 'tok' });
    const order: string[] = [];
    const host = bridge();
    const listen = host.listen.bind(host);
    host.listen = (name, handler) => (order.push(`listen ${name}`), listen(name, handler));
    host.answer('stream_get', () => void order.push('stream_get'));
    await getJobStream('/analysis/jobs/j1/events', () => undefined, 'pos-j1');
    expect(order).toEqual([
      'listen sse-event-pos-j1',
      'listen sse-done-pos-j1',
      'listen sse-error-pos-j1',
      'stream_get',
    ]);
    expect(host.invokes[0].args).toEqual({
      url: 'http://api.test/api/v1/analysis/jobs/j1/events',
      token: 'tok',
      jobId: 'pos-j1',
    });
  });

  it('asks for the three registrations at once, not one after another', async () => {
    const host = bridge();
    const listen = host.listen.bind(host);
    const asked: string[] = [];
    const held: Array<() => void> = [];
    host.listen = (name, handler) => {
      asked.push(name);
      return new Promise((resolve) => held.push(() => resolve(listen(name, handler))));
    };
    const opened = getJobStream('/e', () => undefined, 'j');
    await settle();
    expect(asked).toEqual(['sse-event-j', 'sse-done-j', 'sse-error-j']);
    expect(host.invokes).toEqual([]);
    for (const answer of held) answer();
    await opened;
    expect(host.invokes.map((call) => call.name)).toEqual(['stream_get']);
  });

  it('sends a POST body as its JSON text, an empty token when signed out, and a fresh job id', async () => {
    await postJobStream('/chat/message', { session_id: 'c1', message: 'Why?' }, () => undefined);
    await postJobStream('/chat/message', {}, () => undefined);
    const [first, second] = bridge().invokes;
    expect(first.name).toBe('stream_analysis');
    expect(first.args).toMatchObject({ body: '{"session_id":"c1","message":"Why?"}', token: '' });
    expect(first.args.jobId).toMatch(/^[0-9a-f-]{36}$/);
    expect(second.args.jobId).not.toBe(first.args.jobId);
  });

  it('delivers parsed data lines in order, drops non-JSON and survives a failing callback', async () => {
    const seen: unknown[] = [];
    await getJobStream('/e', (event) => {
      seen.push(event);
      if ((event as { n?: number }).n === 1) throw new Error('consumer broke');
    }, 'j');
    bridge().fire('sse-event-j', data({ n: 1 }));
    bridge().fire('sse-event-j', data('not json'));
    bridge().fire('sse-event-j', data({ n: 2 }));
    expect(seen).toEqual([{ n: 1 }, { n: 2 }]);
  });

  it.each([
    ['sse-done', (fire: (name: string, payload: unknown) => void) => fire('sse-done-j', null), []],
    [
      'sse-error',
      (fire: (name: string, payload: unknown) => void) => fire('sse-error-j', 'HTTP 500: boom'),
      [{ type: 'error', message: 'HTTP 500: boom' }],
    ],
  ])('stops delivering data after %s', async (_case, end, endEvents) => {
    const seen: unknown[] = [];
    await getJobStream('/e', (event) => seen.push(event), 'j');
    const fire = bridge().fire.bind(bridge());
    fire('sse-event-j', data({ type: 'status' }));
    end(fire);
    fire('sse-event-j', data({ type: 'late' }));
    expect(seen).toEqual([{ type: 'status' }, ...endEvents]);
  });

  it('reports a failing relay even after unsubscribing, and unsubscribing twice is harmless', async () => {
    let fail: (reason: string) => void = () => undefined;
    bridge().answer('stream_get', () => new Promise((_, reject) => (fail = reject)));
    const seen: unknown[] = [];
    const unsubscribe = await getJobStream('/e', (event) => seen.push(event), 'j');
    unsubscribe();
    unsubscribe();
    expect(bridge().listening()).toEqual([]);
    bridge().fire('sse-event-j', data({ type: 'late' }));
    fail('Request failed: connection refused');
    await settle();
    expect(seen).toEqual([{ type: 'error', message: 'Request failed: connection refused' }]);
  });

  it('delivers an HTTP error as two error records', async () => {
    bridge().answer('stream_get', () => Promise.reject('HTTP 401'));
    const seen: unknown[] = [];
    await getJobStream('/e', (event) => seen.push(event), 'j');
    bridge().fire('sse-error-j', 'HTTP 401: Not authenticated');
    await settle();
    expect(seen).toEqual([
      { type: 'error', message: 'HTTP 401: Not authenticated' },
      { type: 'error', message: 'HTTP 401' },
    ]);
  });

  it('lets two streams with the same job id see each other’s events', async () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    await getJobStream('/e', (event) => a.push(event), 'shared');
    await getJobStream('/e', (event) => b.push(event), 'shared');
    bridge().fire('sse-event-shared', data({ n: 1 }));
    expect([a, b]).toEqual([[{ n: 1 }], [{ n: 1 }]]);
  });

  it('rejects without requesting the stream when a listener cannot be registered', async () => {
    bridge().failListen('sse-error-j');
    await expect(getJobStream('/e', () => undefined, 'j')).rejects.toMatch('not allowed');
    expect(bridge().invokes).toEqual([]);
    expect(bridge().listening()).toEqual([]);
  });
});
