const HTTP_FAILURE = /^HTTP (\d+): (.+)$/s;

/** The service's `detail` from a relayed "HTTP <status>: <body>" failure, else the text itself. */
export function unwrapErrorDetail(text: string): string {
  const body = HTTP_FAILURE.exec(text)?.[2];
  if (body === undefined) return text;
  try {
    const detail: unknown = (JSON.parse(body) as { detail?: unknown } | null)?.detail;
    return typeof detail === 'string' && detail !== '' ? detail : text;
  } catch {
    return text;
  }
}
