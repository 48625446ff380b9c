import { FRONTEND_URL } from '../../api/config';

/** The read-only web page of a shared session. */
export const publicShareLink = (shareToken: string) => `${FRONTEND_URL}/share/session/${shareToken}`;
