export { FileActions } from './FileActions';
export { ImportFromOutside } from './ImportFromOutside';
export { gameTextOf } from './gameText';
export { sessionPgn } from './sessionPgn';
