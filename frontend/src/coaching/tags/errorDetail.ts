import { detailMessage } from '../../api/client';

const HTTP_FAILURE = /^HTTP (\d+): (.+)$/s;

/**
 * The service's `detail` from a relayed "HTTP <status>: <body>" failure, read as the API client
 * reads it (a validation list gives its first message), else the text itself.
 */
export function unwrapErrorDetail(text: string): string {
  const failure = HTTP_FAILURE.exec(text);
  if (!failure) return text;
  try {
    const detail: unknown = (JSON.parse(failure[2]) as { detail?: unknown } | null)?.detail;
    if (detail === undefined || detail === null || detail === '') return text;
    if (Array.isArray(detail) && detail.length === 0) return text;
    return detailMessage(Number(failure[1]), detail);
  } catch {
    return text;
  }
}
