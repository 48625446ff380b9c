import { Children, memo, useMemo, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { openUrl } from '../../bridge';
import { splitAtPlaceholders, type BoardPosEnrichment } from '../tags';
import { BoardPosChip } from './BoardPosChip';
import { markdownBlocks } from './markdownBlocks';
import './AnswerMarkdown.css';

const EXTERNAL = /^(https?:|mailto:)/i;

/**
 * The element look of coach answers. Links open in the system browser, since following
 * one inside the window would replace the program; images show as their text so an
 * answer cannot make the page load anything.
 */
export const AnswerMarkdownStyles: Components = {
  a: ({ href, children }) => (
    <a
      href={href}
      onClick={(event) => {
        event.preventDefault();
        if (href && EXTERNAL.test(href)) void openUrl(href).catch(() => undefined);
      }}
    >
      {children}
    </a>
  ),
  img: ({ alt }) => <>{alt}</>,
};

const REMARK_PLUGINS = [remarkGfm];

/** Puts each chip placeholder of a paragraph's text in place; unknown placeholders vanish. */
function withChips(children: ReactNode, chips: ReadonlyMap<string, BoardPosEnrichment>): ReactNode {
  return Children.map(children, (child) => {
    if (typeof child !== 'string' || !child.includes('\uFF62')) return child;
    return splitAtPlaceholders(child).map((part, i) => {
      if (typeof part === 'string') return part;
      const chip = chips.get(part.id);
      return chip ? <BoardPosChip key={i} chip={chip} /> : null;
    });
  });
}

/** Answer text as GitHub-flavoured Markdown; raw HTML is shown as text, never run. */
export function AnswerMarkdown({ text, chips }: { text: string; chips?: ReadonlyMap<string, BoardPosEnrichment> }) {
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  return (
    <div className="answer-markdown">
      {blocks.map((block, i) => (
        <MarkdownBlock key={i} text={block} chips={chips} />
      ))}
    </div>
  );
}

const MarkdownBlock = memo(function MarkdownBlock({ text, chips }: { text: string; chips?: ReadonlyMap<string, BoardPosEnrichment> }) {
  const components = useMemo<Components>(
    () =>
      chips
        ? {
            ...AnswerMarkdownStyles,
            p: ({ children }) => <p>{withChips(children, chips)}</p>,
            li: ({ children }) => <li>{withChips(children, chips)}</li>,
            td: ({ children }) => <td>{withChips(children, chips)}</td>,
          }
        : AnswerMarkdownStyles,
    [chips],
  );
  return (
    <Markdown remarkPlugins={REMARK_PLUGINS} components={components}>
      {text}
    </Markdown>
  );
});
