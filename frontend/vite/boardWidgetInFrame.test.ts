import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { editBoardWidget } from './boardWidgetInFrame';

const require = createRequire(import.meta.url);
const widgetCode = () => readFileSync(require.resolve('react-chessboard').replace(/index\.js$/, 'index.esm.js'), 'utf8');

describe('the board widget edit', () => {
  it('fits the installed widget and keeps the animated path for a non-zero duration', () => {
    const edited = editBoardWidget(widgetCode());
    expect(edited).toContain('// handle external position change\n    useLayoutEffect(() => {');
    expect(edited).toContain('if (animationDuration <= 0) {');
    expect(edited).toContain('}, animationDuration);');
  });

  it('stops the build when the widget reads otherwise', () => {
    expect(() => editBoardWidget('export const Chessboard = () => null;')).toThrow(/react-chessboard: the effect that follows a new position/);
    const twice = widgetCode() + widgetCode();
    expect(() => editBoardWidget(twice)).toThrow(/react-chessboard/);
  });
});
