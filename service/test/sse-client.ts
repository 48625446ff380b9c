// Reads a server-sent event stream the way the desktop host relays it: every line that
// starts with "data: " is one JSON event; everything else is ignored.
import http from 'node:http';

export interface StreamResult {
  status: number;
  contentType: string | undefined;
  events: any[];
  /** The raw body, for answers that are not streams. */
  text: string;
}

export interface StreamOptions {
  method?: 'GET' | 'POST';
  token?: string;
  body?: unknown;
  /** Called per event; return true to hang up at once. */
  onEvent?: (event: any) => boolean | void;
}

export function readStream(url: string, options: StreamOptions = {}): Promise<StreamResult> {
  return new Promise((resolve, reject) => {
    const body = options.body === undefined ? undefined : JSON.stringify(options.body);
    const req = http.request(url, {
      method: options.method ?? 'GET',
      headers: {
        Accept: 'text/event-stream',
        ...(body ? { 'Content-Type': 'application/json' } : {}),
        ...(options.token ? { Authorization: `Bearer ${options.token}` } : {}),
      },
    }, (res) => {
      const result: StreamResult = { status: res.statusCode ?? 0, contentType: res.headers['content-type'], events: [], text: '' };
      let pending = '';
      res.setEncoding('utf8');
      res.on('data', (chunk: string) => {
        result.text += chunk;
        pending += chunk;
        const lines = pending.split('\n');
        pending = lines.pop() ?? '';
        for (const line of lines) {
          if (!line.startsWith('data: ')) continue;
          const event = JSON.parse(line.slice(6));
          result.events.push(event);
          if (options.onEvent?.(event)) {
            req.destroy();
            resolve(result);
            return;
          }
        }
      });
      res.on('end', () => resolve(result));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}
