export { FileActions } from './FileActions';
export { ImportFromOutside } from './ImportFromOutside';
export { gameTextOf, isTextField } from './gameText';
export { sessionPgn } from './sessionPgn';
