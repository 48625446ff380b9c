export { sessionActions } from './sessionsSlice';
export { minimalPgn, orientationFromPgn, ownUsernames, pgnHeader, isOwnName } from './pgnHeaders';
export { threadAge, threadTitle, threadCaption } from './threadLabels';
export { publicShareLink } from './shareLink';
export { ThreadSelector } from './ThreadSelector';
