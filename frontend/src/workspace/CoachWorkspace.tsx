import { useCallback, useEffect, useRef, useState } from 'react';
import { KeyboardHelp, MoveList, useBoardKeys } from '../board';
import { useRouter } from '../shell/router';
import { useAppStore, type WorkspaceTab } from '../store';
import { AnalysisSidePanel } from './AnalysisSidePanel';
import { BoardColumn } from './BoardColumn';
import { perspectiveFromPgn } from './headerLabels';
import { fittedBoardSize } from './boardFit';
import { DEFAULT_RIGHT_SHARE, INITIAL_LEFT_WIDTH, dragLeftDivider, dragRightDivider, layoutMode, type ColumnWidths } from './layout';
import { MainBoard } from './MainBoard';
import { PanelDivider } from './PanelDivider';
import { pointerValue, type PointerValue } from './pointerValue';
import { AnalysisControllerSlot, CoachPanel, GameSummarySlot, PositionOverviewSlot, type Perspective } from './panels';
import { SessionHeader } from './SessionHeader';
import { useElementSize } from './useElementSize';
import { useElementWidth } from './useElementWidth';
import { WorkspaceLanding } from './WorkspaceLanding';
import { WorkspaceTabs, type TabChoice } from './WorkspaceTabs';
import './workspace.css';

const NARROW_TABS: readonly TabChoice<WorkspaceTab>[] = [
  { value: 'coach', label: 'Coach' },
  { value: 'game', label: 'Analysis' },
  { value: 'board', label: 'Board' },
];
const MEDIUM_TABS = NARROW_TABS.slice(0, 2);

/** What every layout is handed: the pointer's previews and the user's side. */
interface LayoutProps {
  hoverMove: PointerValue<string | null>;
  onHoverMove(uci: string | null): void;
  previewFen: PointerValue<string | null>;
  onPreviewFen(fen: string | null): void;
  perspective: Perspective;
}

/** The page at "/": the open session's board, analysis and conversation, arranged for the width. */
export function CoachWorkspace() {
  const coachingSessionId = useAppStore((state) => state.coachingSessionId);
  const { replace } = useRouter();

  useEffect(() => {
    if (!coachingSessionId) replace('/games');
  }, [coachingSessionId, replace]);

  return (
    <div className="coach-workspace">
      <SessionHeader />
      {coachingSessionId && <WorkspaceArea />}
    </div>
  );
}

function WorkspaceArea() {
  const [measureRef, width, measured] = useElementWidth<HTMLDivElement>();
  const area = useRef<HTMLDivElement | null>(null);
  const areaRef = useCallback(
    (element: HTMLDivElement | null) => {
      area.current = element;
      measureRef(element);
    },
    [measureRef],
  );
  // Held outside React state: only the board draws them, the layout stays as it is.
  const [hoverMove] = useState(() => pointerValue<string | null>(null));
  const [previewFen] = useState(() => pointerValue<string | null>(null));
  const pgn = useAppStore((state) => state.boardState?.pgn);
  const accounts = useAppStore((state) => state.userAccounts);
  const mode = layoutMode(width);
  // Only the wide layout has an analysis side that the keyboard can hide.
  const [analysisOpen, setAnalysisOpen] = useState(true);
  const toggleAnalysis = useCallback(() => setAnalysisOpen((open) => !open), []);
  const { helpShown, closeHelp } = useBoardKeys({ onToggleAnalysis: mode === 'wide' ? toggleAnalysis : undefined });
  const props: LayoutProps = {
    hoverMove,
    onHoverMove: hoverMove.set,
    previewFen,
    onPreviewFen: previewFen.set,
    perspective: perspectiveFromPgn(pgn, accounts),
  };
  return (
    <div className={`coach-workspace__area coach-workspace__area--${mode}`} ref={areaRef} data-layout={mode}>
      <AnalysisControllerSlot />
      {measured && <WorkspaceLanding area={area} />}
      {/* Nothing is laid out before the width is known: it would be drawn for a width of 0 and thrown away. */}
      {measured && mode === 'narrow' && <NarrowLayout {...props} />}
      {measured && mode === 'medium' && <MediumLayout {...props} />}
      {measured && mode === 'wide' && <WideLayout {...props} width={width} analysisOpen={analysisOpen} />}
      {helpShown && <KeyboardHelp onClose={closeHelp} />}
    </div>
  );
}

function useActiveTab(): [WorkspaceTab, (tab: WorkspaceTab) => void] {
  return [useAppStore((state) => state.activeTab), useAppStore((state) => state.setActiveTab)];
}

function AnalysisArea({ showEvalBar, onHoverMove, onPreviewFen, perspective }: LayoutProps & { showEvalBar: boolean }) {
  return (
    <div className="workspace-analysis">
      <PositionOverviewSlot showEvalBar={showEvalBar} onHoverMove={onHoverMove} perspective={perspective} />
      <GameSummarySlot onPreviewFen={onPreviewFen} perspective={perspective} />
    </div>
  );
}

function NarrowLayout(props: LayoutProps) {
  const [tab, setTab] = useActiveTab();
  const hasTree = useAppStore((state) => Boolean(state.boardState?.moveTree));
  const [boardAreaRef, boardArea] = useElementSize<HTMLDivElement>();
  return (
    <div className="workspace-narrow">
      <WorkspaceTabs tabs={NARROW_TABS} active={tab} onSelect={setTab} />
      {tab === 'coach' && <CoachPanel onPositionPreviewClick={() => setTab('board')} />}
      {tab === 'game' && <AnalysisArea {...props} showEvalBar />}
      {tab === 'board' && (
        <div className="workspace-narrow__board" ref={boardAreaRef}>
          <div className="workspace-narrow__board-top">
            <MainBoard hoverMove={props.hoverMove} size={fittedBoardSize(boardArea.width, boardArea.height)} />
          </div>
          {hasTree && (
            <div className="workspace-narrow__moves">
              <MoveList layout="linear" onHoverFen={props.onPreviewFen} />
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function MediumLayout(props: LayoutProps) {
  const [tab, setTab] = useActiveTab();
  // The board has its own column here: a board tab left from the narrow layout shows the conversation.
  const shown = tab === 'board' ? 'coach' : tab;
  return (
    <div className="workspace-columns">
      <BoardColumn bordered {...props} />
      <div className="workspace-medium__rest">
        <WorkspaceTabs tabs={MEDIUM_TABS} active={shown} onSelect={setTab} />
        {shown === 'coach' ? <CoachPanel /> : <AnalysisArea {...props} showEvalBar={false} />}
      </div>
    </div>
  );
}

function WideLayout(props: LayoutProps & { width: number; analysisOpen: boolean }) {
  const { width, analysisOpen } = props;
  const [widths, setWidths] = useState<ColumnWidths>({ left: INITIAL_LEFT_WIDTH, right: null });
  // With the analysis side hidden its width is kept for when it comes back; the board takes the room.
  const dragRight = (dx: number) =>
    setWidths((current) => ({ ...dragRightDivider(analysisOpen ? current : { ...current, left: 0 }, dx, width), left: current.left }));
  return (
    <div className="workspace-columns">
      {analysisOpen && (
        <>
          <AnalysisSidePanel width={widths.left} onHoverMove={props.onHoverMove} onPreviewFen={props.onPreviewFen} perspective={props.perspective} />
          <PanelDivider onDrag={(dx) => setWidths((current) => dragLeftDivider(current, dx, width))} />
        </>
      )}
      <BoardColumn bordered={false} {...props} />
      <PanelDivider onDrag={dragRight} />
      <div
        className="workspace-wide__coach"
        style={widths.right === null ? { flexBasis: `${DEFAULT_RIGHT_SHARE * 100}%` } : { width: widths.right, flexBasis: 'auto' }}
      >
        <CoachPanel />
      </div>
    </div>
  );
}
